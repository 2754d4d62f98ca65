#include "bin_rows.hpp"

#include <cinttypes>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace binning {

namespace {

bool IsDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// stod itself, for the rows the fast path leaves open: hexadecimal values and
// values out of a double's range, whose result strtod defines.
double ConvertWithStrtod(std::string_view valueText)
{
    std::string text;
    text.reserve(valueText.size() + 1);
    text.push_back('0');
    text.append(valueText);
    return std::strtod(text.c_str(), nullptr);
}

// How much of `field` to show: the first 64 bytes, less the start of a UTF-8
// character the cut would split, so that the quote stays valid UTF-8. Bytes
// that are not valid UTF-8 are cut where they fall: the quote shows them as
// they are.
std::size_t ShownLength(std::string_view field)
{
    constexpr std::size_t kShownBytes = 64;
    if (field.size() <= kShownBytes)
        return field.size();
    for (std::size_t back = 1; back <= 3; ++back) {
        const std::size_t start = kShownBytes - back;
        const auto lead = static_cast<unsigned char>(field[start]);
        if (lead >= 0x80 && lead <= 0xbf)
            continue;
        if (lead < 0xc2 || lead > 0xf4)
            return kShownBytes;
        const std::size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        if (start + length <= kShownBytes || start + length > field.size())
            return kShownBytes;
        // These leads narrow the second byte to rule out overlong forms,
        // surrogates and code points above 0x10ffff.
        const unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
        for (std::size_t i = 1; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(field[start + i]);
            if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xbf))
                return kShownBytes;
        }
        return start;
    }
    return kShownBytes;
}

// A field can be megabytes long; its start is enough to find the row.
void AppendField(ErrorLine& line, std::string_view field)
{
    const std::size_t shown = ShownLength(field);
    AppendShown(line, field.substr(0, shown));
    if (field.size() > shown)
        Append(line, "...");
}

}  // namespace

Bins MakeBins()
{
    Bins bins;
    bins.binWidth = static_cast<double>(upperBound - lowerBound) / static_cast<double>(binCount);
    for (std::int32_t i = 0; i < binCount; ++i)
        bins.binEdges[i] = static_cast<double>(i) * bins.binWidth;
    return bins;
}

RowTexts SplitRow(std::string_view line)
{
    const std::size_t firstComma = line.find(',');
    if (firstComma == std::string_view::npos)
        return {line, {}};
    const std::string_view rest = line.substr(firstComma + 1);
    return {line.substr(0, firstComma), rest.substr(0, rest.find(','))};
}

double ConvertValue(std::string_view valueText)
{
    if (valueText.empty())
        return 0.0;
    // After the leading 0 an x starts a hexadecimal number.
    if (valueText.front() == 'x' || valueText.front() == 'X')
        return ConvertWithStrtod(valueText);
    // The leading 0 adds nothing to a field that starts with a digit or a
    // point; any other field ends the number right after the 0.
    if (!IsDigit(valueText.front()) && valueText.front() != '.')
        return 0.0;
    double value = 0.0;
    const char* begin = valueText.data();
    if (std::from_chars(begin, begin + valueText.size(), value).ec == std::errc())
        return value;
    return ConvertWithStrtod(valueText);
}

std::optional<std::int32_t> ConvertCount(std::string_view countText)
{
    std::int64_t count = 0;
    for (const char byte : countText) {
        if (!IsDigit(byte))
            break;
        count = count * 10 + (byte - '0');
        // More digits never make a number that left the range smaller again.
        if (count > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::int32_t>(count);
}

std::int32_t FindBin(const std::array<double, binCount>& binEdges, double value)
{
    // The edges ascend, so the number of edges below the value is the bin
    // where the scan from bin 0 stops. Counting them over all edges, two at a
    // time and without a branch, costs less than the mispredicted exit of an
    // edge-by-edge loop.
    using EdgePair = double __attribute__((vector_size(16)));
    using BelowPair = long long __attribute__((vector_size(16)));  // -1 where below
    static_assert(binCount % 2 == 0);
    const EdgePair values = {value, value};
    BelowPair below = {};
#pragma GCC unroll 50
    for (std::int32_t i = 0; i < binCount; i += 2) {
        EdgePair edges;
        std::memcpy(&edges, &binEdges[i], sizeof edges);
        below -= edges < values;
    }
    return static_cast<std::int32_t>(below[0] + below[1]);
}

RowFault TallyRow(std::string_view line, Bins& bins)
{
    const RowTexts texts = SplitRow(line);
    const std::int32_t bin = FindBin(bins.binEdges, ConvertValue(texts.valueText));
    if (bin == binCount)
        return RowFault::ValueAboveLastEdge;
    const std::optional<std::int32_t> count = ConvertCount(texts.countText);
    if (!count)
        return RowFault::CountTooLarge;
    // Totals start at 0 and only grow, so the subtraction cannot overflow.
    if (*count > std::numeric_limits<std::int64_t>::max() - bins.binTotals[bin])
        return RowFault::TotalTooLarge;
    bins.binTotals[bin] += *count;
    return RowFault::None;
}

void AppendRowFault(ErrorLine& line, RowFault fault, std::string_view row, std::int64_t lineNumber)
{
    const RowTexts texts = SplitRow(row);
    char number[24];
    const auto converted = std::to_chars(number, number + sizeof number, lineNumber);
    Append(line, "line ");
    Append(line, std::string_view(number, static_cast<std::size_t>(converted.ptr - number)));
    if (fault == RowFault::ValueAboveLastEdge) {
        Append(line, ": value ");
        AppendField(line, texts.valueText);
        Append(line, " is above 99, the last bin edge");
    } else {
        Append(line, ": count ");
        AppendField(line, texts.countText);
        Append(line, fault == RowFault::CountTooLarge ? " is above 2147483647"
                                                      : " would take its bin's total past 9223372036854775807");
    }
}

std::string FormatReport(const Bins& bins)
{
    std::string report;
    for (std::int32_t i = 0; i < binCount; ++i) {
        // %g with precision 6 is the default floating-point format of an
        // output stream; the stream itself would cost its locale set-up.
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%g,%" PRId64 "\n", bins.binEdges[i], bins.binTotals[i]);
        report.append(line, static_cast<std::size_t>(length));
    }
    return report;
}

}  // namespace binning
