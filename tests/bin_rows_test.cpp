/*
 * Tests the binning code that tallies rows of a value,count table into bins whose edges run from 0
 * to 99. The cases cover row splitting, value and count conversion checked against strtod and stoi
 * with a "0" in front, bin lookup checked against a linear scan, the refusal of values, counts and
 * totals out of range, the error text with its 64-byte cut, the report format, and line reading
 * from files in a scratch directory. Each case gets fresh Bins from MakeBins, so no case sees
 * another's totals.
 */
#include "bin_rows.hpp"
#include "scratch_dir.hpp"
#include "table_lines.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using binning::binCount;
using binning::Bins;
using binning::RowFault;

// Summing in 64 bits lets a test see that a row added nothing outside its own bin, or nothing at
// all.
std::int64_t SumOfTotals(const Bins& bins)
{
    return std::accumulate(bins.binTotals.begin(), bins.binTotals.end(), std::int64_t{0});
}

// Edges equal to their index put a value from 0 to 99 in the bin of its ceiling, as the counted
// rows below expect: 2.5 in bin 3, 7.0001 in bin 8.
TEST(MakeBins, EdgesRunFromZeroToNinetyNineAndTotalsStartAtZero)
{
    const Bins bins = binning::MakeBins();
    EXPECT_EQ(bins.binWidth, 1.0);
    for (std::int32_t i = 0; i < binCount; ++i) {
        EXPECT_EQ(bins.binEdges[i], static_cast<double>(i));
        EXPECT_EQ(bins.binTotals[i], 0);
    }
}

struct SplitCase {
    const char* line;
    const char* valueText;
    const char* countText;
};

// Only the first comma splits: the count text stops at any second comma, and spaces, quotes,
// semicolons and a trailing carriage return stay in the field they fall in.
TEST(SplitRow, SplitsAtCommasOnlyAndKeepsEveryOtherByte)
{
    const SplitCase cases[] = {
        {"7,5", "7", "5"},         {"7,5,9", "7", "5"},      {"5,,3", "5", ""},
        {"7", "7", ""},            {"", "", ""},             {",", "", ""},
        {" 7 , 5 ", " 7 ", " 5 "}, {"7,5\r", "7", "5\r"},    {"7;5", "7;5", ""},
        {"\"7\",\"5\"", "\"7\"", "\"5\""},
    };
    for (const SplitCase& c : cases) {
        const binning::RowTexts texts = binning::SplitRow(c.line);
        EXPECT_EQ(texts.valueText, c.valueText) << c.line;
        EXPECT_EQ(texts.countText, c.countText) << c.line;
    }
}

// A row's expected bin and the amount it must add there; rows with count 0 are still checked for
// their bin.
struct RowCase {
    std::string line;
    std::int32_t bin;
    std::int32_t count;
};

// Rows that are counted: the bin they land in and the count they add.
const RowCase kCountedRows[] = {
    // the example table's rows
    {"2.5,3", 3, 3},
    {"3,4", 3, 4},
    {"0,2", 0, 2},
    {"99,1", 99, 1},
    // an edge belongs to its own bin, anything above it to the next
    {"7.0001,1", 8, 1},
    {"0.5,1", 1, 1},
    {"1,1", 1, 1},
    {"1e-300,1", 1, 1},
    {"98.5,1", 99, 1},
    {"98.99999999999999,1", 99, 1},
    {"99.0000000000000000001,1", 99, 1},  // rounds to 99
    {"000099,1", 99, 1},
    {"9.9e1,1", 99, 1},
    // what cannot continue the leading 0 reads 0
    {",5", 0, 5},
    {"-2,5", 0, 5},
    {"+2,5", 0, 5},
    {" 2,5", 0, 5},
    {"\t2,5", 0, 5},
    {"\"2\",5", 0, 5},
    {"abc,5", 0, 5},
    {"inf,5", 0, 5},
    {"nan,5", 0, 5},
    {"e5,5", 0, 5},
    {".,5", 0, 5},
    {".e1,5", 0, 5},
    // hexadecimal only through the leading 0
    {"x1A,5", 26, 5},
    {"X1a,5", 26, 5},
    {"x.8,5", 1, 5},
    {"x1p4,5", 16, 5},
    {"x,5", 0, 5},
    {"xg,5", 0, 5},
    {"0x1A,5", 0, 5},
    // the longest leading number, the rest ignored
    {"1e1,5", 10, 5},
    {"5e,5", 5, 5},
    {"5e+,5", 5, 5},
    {"5E-1,5", 1, 5},
    {".5,5", 1, 5},
    {"5.,5", 5, 5},
    {"1.5.3,5", 2, 5},
    {"7.5\r", 8, 0},
    {"7;5", 7, 0},
    // counts: leading decimal digits only
    {"7,-5", 7, 0},
    {"7, 5", 7, 0},
    {"7,+5", 7, 0},
    {"7,5.9", 7, 5},
    {"7,1e3", 7, 1},
    {"7,x1A", 7, 0},
    {"7,0x1A", 7, 0},
    {"7,007", 7, 7},
    {"7,5,9", 7, 5},
    {"5,,3", 5, 0},
    {"7", 7, 0},
    {"", 0, 0},
    {"7,5\r", 7, 5},
    {"7,2147483647", 7, 2147483647},
    {"7,0000000000002147483647", 7, 2147483647},
    // underflow counts as what the conversion gives
    {"1e-310,1", 1, 1},
    {"4.9e-324,1", 1, 1},
    {"1e-400,1", 0, 1},
    {"0e999999,1", 0, 1},
    {std::string("7\0,5", 4), 7, 5},
};

TEST(TallyRow, CountsEachRowInItsBin)
{
    for (const RowCase& c : kCountedRows) {
        // Fresh bins per row, so a sum over all bins equal to the count proves nothing landed
        // elsewhere.
        Bins bins = binning::MakeBins();
        ASSERT_EQ(binning::TallyRow(c.line, bins), RowFault::None) << c.line;
        EXPECT_EQ(bins.binTotals[c.bin], c.count) << c.line;
        EXPECT_EQ(SumOfTotals(bins), c.count) << c.line;
        // A count of 0 leaves no trace in the totals; the bin must still be right.
        const binning::RowTexts texts = binning::SplitRow(c.line);
        EXPECT_EQ(binning::FindBin(bins.binEdges, binning::ConvertValue(texts.valueText)), c.bin) << c.line;
    }
}

struct FaultCase {
    const char* line;
    RowFault fault;
};

// Refused rows must add nothing; a value above 99 is named before a too-large count, as
// "100,99999999999" shows, and 2147483648 is one past the largest count accepted.
TEST(TallyRow, RejectsValuesAboveTheLastEdgeAndCountsAboveTheLimit)
{
    const FaultCase cases[] = {
        {"99.00000000001,1", RowFault::ValueAboveLastEdge},
        {"99.5,1", RowFault::ValueAboveLastEdge},
        {"100,1", RowFault::ValueAboveLastEdge},
        {"1e3,1", RowFault::ValueAboveLastEdge},
        {"1e309,1", RowFault::ValueAboveLastEdge},
        {"x1p1024,1", RowFault::ValueAboveLastEdge},
        {"x64,1", RowFault::ValueAboveLastEdge},
        {"100,99999999999", RowFault::ValueAboveLastEdge},
        {"7,2147483648", RowFault::CountTooLarge},
        {"7,99999999999999999999999999", RowFault::CountTooLarge},
        {"99,4294967303", RowFault::CountTooLarge},  // its low 32 bits are 7
    };
    for (const FaultCase& c : cases) {
        Bins bins = binning::MakeBins();
        EXPECT_EQ(binning::TallyRow(c.line, bins), c.fault) << c.line;
        EXPECT_EQ(SumOfTotals(bins), 0) << c.line << " must add nothing";
    }
}

// Two counts of 2147483647 in bin 7 give 4294967294, which a 32-bit total could not hold; 6.5 goes
// to bin 7 because it is above edge 6.
TEST(TallyRow, TotalsGoPastThe32BitRange)
{
    Bins bins = binning::MakeBins();
    ASSERT_EQ(binning::TallyRow("7,2147483647", bins), RowFault::None);
    ASSERT_EQ(binning::TallyRow("6.5,2147483647", bins), RowFault::None);
    EXPECT_EQ(bins.binTotals[7], 4294967294);
}

constexpr std::int64_t kMaxTotal = std::numeric_limits<std::int64_t>::max();

// before and after are bin 7's total around the call; on a refused row they are equal.
struct TotalCase {
    const char* line;  // each lands in bin 7
    std::int64_t before;
    RowFault fault;
    std::int64_t after;
};

TEST(TallyRow, ATotalMayReachTheSigned64BitMaximumButNotPassIt)
{
    // A total may land exactly on the maximum, but kMaxTotal - 2147483646 plus 2147483647 is one
    // past it, so that row is refused and the total kept; a count of 0 on a full bin is still
    // accepted.
    const TotalCase cases[] = {
        {"7,2147483647", kMaxTotal - 2147483647, RowFault::None, kMaxTotal},
        {"7,1", kMaxTotal - 1, RowFault::None, kMaxTotal},
        {"7,0", kMaxTotal, RowFault::None, kMaxTotal},
        {"7,5", 0, RowFault::None, 5},
        {"7,2147483647", kMaxTotal - 2147483646, RowFault::TotalTooLarge, kMaxTotal - 2147483646},
        {"7,2", kMaxTotal - 1, RowFault::TotalTooLarge, kMaxTotal - 1},
        {"7,1", kMaxTotal, RowFault::TotalTooLarge, kMaxTotal},
        {"7,2147483647", kMaxTotal, RowFault::TotalTooLarge, kMaxTotal},
    };
    for (const TotalCase& c : cases) {
        Bins bins = binning::MakeBins();
        // Full bins beside bin 7 must neither block it nor be touched.
        bins.binTotals[6] = kMaxTotal;
        bins.binTotals[8] = kMaxTotal;
        bins.binTotals[7] = c.before;
        // The expected totals are the starting ones with only bin 7 replaced, so a write to any
        // other bin fails the comparison.
        Bins wanted = bins;
        wanted.binTotals[7] = c.after;
        EXPECT_EQ(binning::TallyRow(c.line, bins), c.fault) << c.line << " on " << c.before;
        EXPECT_EQ(bins.binTotals, wanted.binTotals) << c.line << " on " << c.before;
    }
}

// The description that follows "bintally: PATH: " in the error line.
std::string RowFaultText(RowFault fault, std::string_view row, std::int64_t lineNumber)
{
    // Only the first used bytes of the buffer are the text; whatever follows them is not compared.
    binning::ErrorLine line;
    binning::AppendRowFault(line, fault, row, lineNumber);
    return std::string(line.bytes, line.used);
}

struct FaultTextCase {
    RowFault fault;
    std::string row;
    std::int64_t lineNumber;
    std::string text;
};

TEST(AppendRowFault, NamesTheLineAndTheFieldAtFault)
{
    // A field of exactly 64 bytes is shown whole; one more byte brings the "..." mark.
    const std::string nines(64, '9');
    // Sixty-four bytes holding a carriage return: escaped as \x0d the shown text is longer than
    // 64, yet nothing is cut, since the cut counts raw bytes.
    const std::string controlIn64 = "100\r" + std::string(60, '0');
    // 60 bytes of a value above 99, to place a character around the cut.
    const std::string pad57 = "100" + std::string(57, 'a');
    const std::string eAcute = "\xc3\xa9";
    const std::string euro = "\xe2\x82\xac";
    const std::string grin = "\xf0\x9f\x98\x80";
    // pad57 is 60 bytes, so after "aaa" an é would fill bytes 64 and 65 and is dropped; after "aa"
    // the first é ends at byte 64 and stays while the second is dropped. A count of "5" and 200 x
    // is cut the same way, to 64 bytes and "...".
    const FaultTextCase cases[] = {
        {RowFault::ValueAboveLastEdge, "99.5,1", 3, "line 3: value 99.5 is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, "100\r,7", 2, "line 2: value 100\\x0d is above 99, the last bin edge"},
        {RowFault::CountTooLarge, "7,2147483648", 4, "line 4: count 2147483648 is above 2147483647"},
        {RowFault::CountTooLarge, "7,2147483648\x7f,1", 2, "line 2: count 2147483648\\x7f is above 2147483647"},
        {RowFault::TotalTooLarge, "1,2147483647", 4294967301,
         "line 4294967301: count 2147483647 would take its bin's total past 9223372036854775807"},
        {RowFault::TotalTooLarge, "1,05.9\t", 9223372036854775807,
         "line 9223372036854775807: count 05.9\\x09 would take its bin's total past 9223372036854775807"},
        // Only the first 64 bytes of a field, counted before escaping, and
        // "..." where it goes on.
        {RowFault::ValueAboveLastEdge, nines + ",1", 2, "line 2: value " + nines + " is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, nines + "9,1", 2,
         "line 2: value " + nines + "... is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, controlIn64 + ",1", 2,
         "line 2: value 100\\x0d" + std::string(60, '0') + " is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, controlIn64 + "0,1", 2,
         "line 2: value 100\\x0d" + std::string(60, '0') + "... is above 99, the last bin edge"},
        {RowFault::CountTooLarge, "7," + nines + "9", 2, "line 2: count " + nines + "... is above 2147483647"},
        {RowFault::TotalTooLarge, "7,5" + std::string(200, 'x'), 2,
         "line 2: count 5" + std::string(63, 'x') + "... would take its bin's total past 9223372036854775807"},
        // A valid UTF-8 character across the cut is left out whole.
        {RowFault::ValueAboveLastEdge, pad57 + "aaa" + eAcute + eAcute + ",1", 2,
         "line 2: value " + pad57 + "aaa... is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, pad57 + "aa" + euro + ",1", 2,
         "line 2: value " + pad57 + "aa... is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, pad57 + "a" + grin + ",1", 2,
         "line 2: value " + pad57 + "a... is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, pad57 + "aa" + eAcute + eAcute + ",1", 2,
         "line 2: value " + pad57 + "aa" + eAcute + "... is above 99, the last bin edge"},
        // Bytes that are not valid UTF-8 are cut at 64 all the same.
        {RowFault::ValueAboveLastEdge, pad57 + "aaa\xc3x,1", 2,
         "line 2: value " + pad57 + "aaa\xc3... is above 99, the last bin edge"},
        {RowFault::ValueAboveLastEdge, pad57 + "aa\xe0\x80\x80,1", 2,
         "line 2: value " + pad57 + "aa\xe0\x80... is above 99, the last bin edge"},
    };
    for (const FaultTextCase& c : cases)
        EXPECT_EQ(RowFaultText(c.fault, c.row, c.lineNumber), c.text) << c.row;
}

// The reference the fast conversions must match: the standard conversions of
// the field with "0" in front.
double ValueByStrtod(const std::string& text)
{
    // With the 0 in front, "x1A" reads as hexadecimal 0x1A and "-2" as 0, while "0x1A" becomes
    // "00x1A" and stops after the zeros, as the counted rows above expect.
    return std::strtod(("0" + text).c_str(), nullptr);
}

std::string RandomText(std::mt19937_64& random, std::string_view alphabet, std::size_t maxLength)
{
    // The length is drawn from 0 to maxLength, so empty text comes up too.
    std::string text(random() % (maxLength + 1), ' ');
    for (char& byte : text)
        byte = alphabet[random() % alphabet.size()];
    return text;
}

// Decimal numbers of many shapes, many digits and exponents around the range
// of a double, so that subnormal, underflowing and overflowing values occur.
std::string RandomDecimal(std::mt19937_64& random)
{
    // Up to 30 integer and 40 fraction digits, and exponents from 0 to 419 of either sign, reach
    // beyond both ends of the double range.
    std::string text = RandomText(random, "0123456789", random() % 3 == 0 ? 30 : 4);
    if (random() % 2 == 0)
        text.append(".").append(RandomText(random, "0123456789", random() % 4 == 0 ? 40 : 6));
    if (random() % 3 == 0)
        text.append(random() % 2 == 0 ? "e-" : "e").append(std::to_string(random() % 420));
    return text;
}

void ExpectSameAsStrtod(const std::string& text)
{
    const double expected = ValueByStrtod(text);
    const double actual = binning::ConvertValue(text);
    // Comparing bytes rather than with == requires the identical double, down to the sign of a
    // zero.
    ASSERT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0)
        << '"' << text << "\" gives " << actual << ", strtod " << expected;
}

TEST(ConvertValue, MatchesStrtodWithALeadingZero)
{
    // A fixed seed makes any failing text reproducible.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        // The alphabet covers hexadecimal digits, exponent letters, signs, blanks, quotes and the
        // letters of inf and nan.
        ExpectSameAsStrtod(RandomText(random, "0123456789.eE+-xXpPaAfF \r\"in", 12));
        ExpectSameAsStrtod(RandomDecimal(random));
    }
    for (int i = 0; i < 20000; ++i) {
        char text[64];
        // A 53-bit integer scaled by a power of two from -1100 to 1099 gives subnormals, ordinary
        // values and infinity; %g with 1 to 18 digits and %a then give decimal and hexadecimal
        // spellings of it.
        const double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 2200) - 1100);
        std::snprintf(text, sizeof text, "%.*g", 1 + static_cast<int>(random() % 18), value);
        ExpectSameAsStrtod(text);
        std::snprintf(text, sizeof text, "%a", value);  // "0x..." -> the field after the 0
        ExpectSameAsStrtod(text + 1);
    }
}

std::optional<std::int32_t> CountByStoi(const std::string& text)
{
    try {
        // The 0 in front always gives stoi a digit, so only out_of_range, past 2147483647, can be
        // thrown, and it maps to an empty result.
        return std::stoi("0" + text, nullptr, 10);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

TEST(ConvertCount, MatchesStoiWithALeadingZero)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds take a number below 4300000000, just past 2^32, with up to two bytes of tail,
        // so counts around 2147483647 and 4294967296 both come up.
        const std::string text = i % 2 == 0 ? RandomText(random, "0123456789 +-x.e\r", 14)
                                            : std::to_string(random() % 4300000000ULL) + RandomText(random, "0,.x", 2);
        ASSERT_EQ(binning::ConvertCount(text), CountByStoi(text)) << '"' << text << '"';
    }
}

// The bin search of one edge at a time, stopping at the first edge that is not
// below the value.
std::int32_t ScanEdgeByEdge(const Bins& bins, double value)
{
    // A value above every edge, infinity included, comes back as binCount.
    std::int32_t bin = 0;
    while (bin < binCount && value > bins.binEdges[bin])
        ++bin;
    return bin;
}

TEST(FindBin, StopsWhereTheScanFromBinZeroStops)
{
    const Bins bins = binning::MakeBins();
    // Zero, the smallest subnormal, infinity and each edge with its neighbouring doubles on both
    // sides are where the two searches could part.
    std::vector<double> values = {0.0, std::numeric_limits<double>::denorm_min(), 1e-300, 0.5, 98.5,
                                  std::numeric_limits<double>::infinity(), 1e300};
    for (const double edge : bins.binEdges) {
        values.push_back(edge);
        values.push_back(std::nextafter(edge, 0.0));
        values.push_back(std::nextafter(edge, 1000.0));
    }
    std::mt19937_64 random(3);
    // Values up to 101 also cover those above the last edge.
    std::uniform_real_distribution<double> spread(0.0, 101.0);
    for (int i = 0; i < 10000; ++i)
        values.push_back(spread(random));
    for (const double value : values)
        EXPECT_EQ(binning::FindBin(bins.binEdges, value), ScanEdgeByEdge(bins, value)) << value;
}

std::string ReportOfTheExample()
{
    std::string report;
    for (int edge = 0; edge < 100; ++edge) {
        // Rows 2.5 and 3 both land in bin 3 for 3 + 4 = 7; row 0 gives bin 0 its 2 and row 99
        // gives bin 99 its 1.
        const int total = edge == 0 ? 2 : edge == 3 ? 7 : edge == 99 ? 1 : 0;
        report += std::to_string(edge) + "," + std::to_string(total) + "\n";
    }
    return report;
}

TEST(FormatReport, TheExampleTable)
{
    Bins bins = binning::MakeBins();
    for (const char* row : {"2.5,3", "3,4", "0,2", "99,1"})
        ASSERT_EQ(binning::TallyRow(row, bins), RowFault::None);
    EXPECT_EQ(binning::FormatReport(bins), ReportOfTheExample());
}

TEST(FormatReport, WritesWhatAnOutputStreamWrites)
{
    Bins bins = binning::MakeBins();
    // Totals past 32 bits and the 64-bit maximum check whole-number printing, and the double edges
    // must print as a stream prints them, 5 rather than 5.0.
    bins.binTotals[5] = 4294967294;
    bins.binTotals[42] = std::numeric_limits<std::int64_t>::max();
    std::ostringstream expected;
    for (std::int32_t i = 0; i < binCount; ++i)
        expected << bins.binEdges[i] << ',' << bins.binTotals[i] << '\n';
    EXPECT_EQ(binning::FormatReport(bins), expected.str());
}

// Every line of `bytes`, read through a buffer of `bufferSize` bytes.
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t bufferSize)
{
    // The bytes go through a real file so that ForEachLine reads them from a descriptor.
    ScratchDir scratch;
    const std::string path = scratch.Path("table");
    WriteFile(path, bytes);
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    std::vector<std::string> lines;
    const int error = binning::ForEachLine(descriptor, bufferSize, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    ::close(descriptor);
    EXPECT_EQ(error, 0);
    return lines;
}

struct LinesCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(ForEachLine, SplitsAtTheNewlineByteWhateverTheBufferSize)
{
    // A 1000-byte line spans many reads at buffer sizes 1 and 3, so the pieces of a line must be
    // joined.
    const std::string longLine(1000, 'v');
    const LinesCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"x\r\ny\r\n", {"x\r", "y\r"}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"h\n" + longLine + "\n7,5", {"h", longLine, "7,5"}},
    };
    for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{3}, binning::kTableBuffer}) {
        for (const LinesCase& c : cases)
            EXPECT_EQ(LinesOf(c.bytes, bufferSize), c.lines) << "buffer " << bufferSize;
    }
}

TEST(ForEachLine, ReadsIntoABufferThatStartsOnAPageBoundary)
{
    // Some processors copy a read to 16 bytes past a boundary five times
    // slower; the first line lies where the first read put it.
    ScratchDir scratch;
    WriteFile(scratch.Path("table"), "value,count\n");
    const int descriptor = ::open(scratch.Path("table").c_str(), O_RDONLY);
    const char* firstLine = nullptr;
    binning::ForEachLine(descriptor, binning::kTableBuffer, [&](std::string_view line) {
        firstLine = line.data();
        return false;
    });
    ::close(descriptor);
    // The line's first byte must sit at an address that is a whole multiple of the page size.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(firstLine) % static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), 0u);
}

TEST(ForEachLine, StopsWhenAskedAndReportsAFailedRead)
{
    ScratchDir scratch;
    WriteFile(scratch.Path("table"), "a\nb\nc\n");
    const int descriptor = ::open(scratch.Path("table").c_str(), O_RDONLY);
    int calls = 0;
    // The callback returns false on its second line, so the third line must not reach it, and
    // stopping this way still returns 0.
    EXPECT_EQ(binning::ForEachLine(descriptor, 4, [&](std::string_view) { return ++calls < 2; }), 0);
    ::close(descriptor);
    EXPECT_EQ(calls, 2);

    // A read on a directory fails, and the errno of that read, EISDIR, is returned.
    const int directory = ::open(scratch.root.c_str(), O_RDONLY);
    EXPECT_EQ(binning::ForEachLine(directory, 4, [](std::string_view) { return true; }), EISDIR);
    ::close(directory);
}

}  // namespace
