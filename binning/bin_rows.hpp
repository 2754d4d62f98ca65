#pragma once

#include "error_line.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace binning {

inline constexpr std::int32_t binCount = 100;
inline constexpr std::int32_t lowerBound = 0;
inline constexpr std::int32_t upperBound = 100;

// Bin i is the pair (binEdges[i], binTotals[i]); each edge is the inclusive
// upper end of its bin.
struct Bins {
    double binWidth = 0.0;
    std::array<double, binCount> binEdges{};
    std::array<std::int64_t, binCount> binTotals{};
};

// Edges 0, 1, ... 99 and zeroed totals.
Bins MakeBins();

// The value and count fields of a data line: the text before the first comma
// and the text between the first and the second. No byte but the comma is
// looked at, so blanks and a carriage return stay in their field.
struct RowTexts {
    std::string_view valueText;
    std::string_view countText;
};
RowTexts SplitRow(std::string_view line);

// What stod gives for "0" followed by `valueText`: the longest leading number,
// so a sign, a blank, inf or nan read 0 and "x1A" reads 26. A value too large
// for a double gives infinity; one that underflows gives what strtod rounds it
// to (a subnormal number or 0).
double ConvertValue(std::string_view valueText);

// What stoi with base 10 gives for "0" followed by `countText`: the leading
// decimal digits. Empty when they stand for more than 2147483647.
std::optional<std::int32_t> ConvertCount(std::string_view countText);

// The lowest bin whose edge is not below `value`, or binCount when the value
// lies above the last edge.
std::int32_t FindBin(const std::array<double, binCount>& binEdges, double value);

// TotalTooLarge: the count would take its bin's total past the signed 64-bit
// maximum, 9223372036854775807.
enum class RowFault { None, ValueAboveLastEdge, CountTooLarge, TotalTooLarge };

// Adds the count of one data line to its bin. A faulty line adds nothing.
RowFault TallyRow(std::string_view line, Bins& bins);

// Appends "line N: " and what is wrong with `row`, the table's line N, for a
// `fault` other than None: "value V is above 99, the last bin edge", "count C
// is above 2147483647" or "count C would take its bin's total past
// 9223372036854775807". The field is shown escaped, and only its first 64
// bytes, fewer where the 64th would end inside a valid UTF-8 character,
// followed by "..." when it is longer.
void AppendRowFault(ErrorLine& line, RowFault fault, std::string_view row, std::int64_t lineNumber);

// The edge,total report: one line per bin in edge order, the edge in the
// default floating-point format of an output stream.
std::string FormatReport(const Bins& bins);

}  // namespace binning
