/*
 * Tests CheckReadParameters and CheckReadQuality, which return true to drop a read and false to
 * keep it. ShareIsExactly and MeanIsExactly recover the exact double that each check computes: a
 * lower bound equal to that value keeps the read, and the next double above it drops the read. The
 * tables record these exact doubles, including the rounding that comes from dividing before
 * scaling by 100. They also record how lengths, windows, NaN, infinities and empty inputs decide
 * the answer.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal_checks.hpp"

namespace {

using readfilter::decimal::CheckReadParameters;
using readfilter::decimal::CheckReadQuality;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Above(double value)
{
    // Gives the smallest double greater than value; for 40.0 that is about 40.000000000000007.
    return std::nextafter(value, kInf);
}

// The tests answer only keep or drop; a share or mean is pinned to one exact
// double by the smallest lower bound that still keeps the record.
bool ShareIsExactly(const std::string& sequence, double share)
{
    // An infinite maximum and a zero minimum length keep the window's top and the length from
    // deciding, so only the lower share bound matters.
    return !CheckReadParameters(sequence, share, kInf, 0.0) &&
           CheckReadParameters(sequence, Above(share), kInf, 0.0);
}

bool MeanIsExactly(const std::string& quality, double mean)
{
    // Keeps at exactly mean and drops one step above it, so the mean is neither lower nor higher
    // than mean.
    return !CheckReadQuality(quality, mean) && CheckReadQuality(quality, Above(mean));
}

std::string Bases(int atCount, int length)
{
    // Builds atCount 'A' bytes followed by 'G' bytes up to length; atCount must not exceed length.
    return std::string(static_cast<std::size_t>(atCount), 'A') +
           std::string(static_cast<std::size_t>(length - atCount), 'G');
}

struct ShareCase {
    std::string sequence;
    double share;
};

TEST(DecimalCheckReadParameters, ComputesShare)
{
    // Each expected value is the exact double the share computes to. For example, 29 / 100 is
    // slightly below 0.29, so times 100 it gives 28.999999999999996, while 2 / 5 and 3 / 4 come
    // out exact. "ATAT\r" counts 4 of 5 bytes, giving 80.0.
    const std::vector<ShareCase> cases = {
        // Division first, then the scaling by 100.
        {Bases(29, 100), 28.999999999999996},
        {Bases(57, 100), 56.99999999999999},
        {Bases(14, 100), 14.000000000000002},
        {Bases(7, 25), 28.000000000000004},
        {Bases(11, 20), 55.00000000000001},
        {Bases(1, 3), 33.33333333333333},
        {Bases(2, 5), 40.0},
        {Bases(3, 4), 75.0},
        {"ATTA", 100.0},
        {"GGCC", 0.0},
        // Only upper-case A and T count; every byte counts toward the length.
        {"AUAU", 50.0},
        {"aTaT", 50.0},
        {"UUUU", 0.0},
        {"atatNNnn", 0.0},
        {"ATAT\r", 80.0},
        {std::string("AT\0\xC1", 4), 50.0},
    };
    for (const ShareCase& row : cases)
        EXPECT_TRUE(ShareIsExactly(row.sequence, row.share)) << row.sequence;
}

struct ParameterCase {
    const char* what;
    std::string sequence;
    double minAtPercent;
    double maxAtPercent;
    // A double, so that a minimum of 10.5 drops a length of 10 and keeps a length of 11.
    double minLength;
    bool drop;
};

TEST(DecimalCheckReadParameters, DropsByLengthAndWindow)
{
    const std::string fifty = Bases(25, 50);
    // The window behaves as half-open: a share equal to the minimum keeps, and a share equal to
    // the maximum drops. So an empty or reversed window drops everything. A NaN bound keeps the
    // read. Because 29 of 100 computes to just under 29, it drops at minimum 29 and keeps at
    // maximum 29.
    const std::vector<ParameterCase> cases = {
        {"length equal to minimum", fifty, 0, 100, 50, false},
        {"fractional minimum above", fifty, 0, 100, 50.5, true},
        {"minimum above", fifty, 0, 100, 51, true},
        {"10.5 drops 10", Bases(5, 10), 0, 100, 10.5, true},
        {"10.5 keeps 11", Bases(5, 11), 0, 100, 10.5, false},
        {"negative minimum", "G", 0, 100, -5, false},
        {"infinite minimum", fifty, 0, 100, kInf, true},
        {"NaN minimum", fifty, 0, 100, kNaN, false},
        {"29 of 100 below 29", Bases(29, 100), 29, 100, 0, true},
        {"29 of 100 below max 29", Bases(29, 100), 28, 29, 0, false},
        {"57 of 100 below 57", Bases(57, 100), 57, 100, 0, true},
        {"57 of 100 below max 57", Bases(57, 100), 0, 57, 0, false},
        {"share 100 at max 100", "ATAT", 0, 100, 0, true},
        {"share 100 below max 100.5", "ATAT", 100, 100.5, 0, false},
        {"share 0 at min 0", "GCGC", 0, 0.1, 0, false},
        {"share 0 at max 0", "GCGC", 0, 0, 0, true},
        {"empty window", "AAGG", 50, 50, 0, true},
        {"reversed window", "AAGG", 60, 40, 0, true},
        {"NaN minimum share", "GGGG", kNaN, 50, 0, false},
        {"NaN maximum share", "AAAA", 0, kNaN, 0, false},
        {"infinite maximum share", "AAAA", 0, kInf, 0, false},
        {"negative infinite minimum share", "GGGG", -kInf, 1, 0, false},
    };
    for (const ParameterCase& row : cases)
        EXPECT_EQ(CheckReadParameters(row.sequence, row.minAtPercent, row.maxAtPercent, row.minLength),
                  row.drop)
            << row.what;
}

TEST(DecimalCheckReadParameters, EmptySequenceHasNoShare)
{
    const std::string empty;
    // An empty sequence has a share of 0 / 0, so the window never drops it. Its length 0 passes
    // any minimum that is zero, negative or NaN.
    for (const double minLength : {0.0, -0.0, -5.0, -kInf, kNaN}) {
        EXPECT_FALSE(CheckReadParameters(empty, 0, 100, minLength)) << minLength;
        // Even a window that holds no number lets a share that is not a number through.
        EXPECT_FALSE(CheckReadParameters(empty, 50, 50, minLength)) << minLength;
    }
    // Any positive minimum, even 0.5, drops the zero-length sequence.
    for (const double minLength : {0.5, 1.0, kInf})
        EXPECT_TRUE(CheckReadParameters(empty, 0, 100, minLength)) << minLength;
}

struct MeanCase {
    std::string quality;
    double mean;
};

TEST(DecimalCheckReadQuality, AveragesOverTheLineItself)
{
    // The mean is the sum of each byte minus 33, divided by the quality line's length. For
    // example, "I5!" gives (40 + 20 + 0) / 3 = 20. Bytes count as signed: 0xC3 counts as -61 - 33
    // = -94, so "I\xC3" gives (40 - 94) / 2 = -27.
    const std::vector<MeanCase> cases = {
        {"IIII", 40.0},
        {"II5", 100.0 / 3.0},
        {"I5!", 20.0},
        {"???????5", 28.75},
        {"!", 0.0},
        {"~", 93.0},
        {"II\r", 20.0},
        {"I\xC3", -27.0},
        {" ", -1.0},
        {std::string(1, '\0'), -33.0},
        // Shorter and longer than a four-base sequence: the sequence plays no part.
        {"II", 40.0},
        {"IIIIIIII", 40.0},
    };
    for (const MeanCase& row : cases)
        EXPECT_TRUE(MeanIsExactly(row.quality, row.mean)) << row.quality;
}

struct QualityCase {
    const char* what;
    std::string quality;
    double minQuality;
    bool drop;
};

TEST(DecimalCheckReadQuality, ComparesMeanWithMinimum)
{
    // 100 / 3 as a double is written shortest as 33.333333333333336, so that minimum keeps "II5"
    // and the next decimal up drops it. An empty line's mean is 0 / 0, which never drops, even
    // against an infinite minimum.
    const std::vector<QualityCase> cases = {
        {"equal passes", "IIII", 40, false},
        {"above drops", "IIII", 40.5, true},
        {"shortest text of the mean", "II5", std::strtod("33.333333333333336", nullptr), false},
        {"next decimal up", "II5", std::strtod("33.33333333333334", nullptr), true},
        {"zero mean, zero minimum", "!", 0, false},
        {"zero mean, negative minimum", "!", -3, false},
        {"zero mean, 0.1", "!", 0.1, true},
        {"NaN minimum", "!!!!", kNaN, false},
        {"negative infinity", "\x80", -kInf, false},
        {"positive infinity", "~~~~", kInf, true},
        {"empty line, positive infinity", "", kInf, false},
        {"empty line, NaN", "", kNaN, false},
        {"empty line, zero", "", 0, false},
    };
    for (const QualityCase& row : cases)
        EXPECT_EQ(CheckReadQuality(row.quality, row.minQuality), row.drop) << row.what;
}

// Totals of about +2.2e9 and -2.3e9, both past the 32-bit range.
TEST(DecimalCheckReadQuality, TotalDoesNotWrapOnLongLines)
{
    // 24,000,000 bytes of 93 sum to 2,232,000,000, and 14,000,000 bytes of -161 sum to
    // -2,254,000,000. Both are outside the int32 range, so an exact mean shows the total is kept
    // wider.
    EXPECT_TRUE(MeanIsExactly(std::string(24'000'000, '~'), 93.0));
    EXPECT_TRUE(MeanIsExactly(std::string(14'000'000, '\x80'), -161.0));
}

}  // namespace
