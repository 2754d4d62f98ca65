// The input is the data lines of a table (no header), split at the newline.
// Each line is tallied into one set of bins and checked against the standard
// conversions themselves (strtod and stoi on "0" followed by the field) and the
// linear scan from bin 0; the report of the totals is checked at the end.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bin_rows.hpp"
#include "harness.hpp"

namespace {

struct Fields {
    std::string value;
    std::string count;
};

Fields ReferenceSplit(std::string_view line)
{
    Fields fields;
    int index = 0;
    for (const char byte : line) {
        if (byte == ',')
            ++index;
        else if (index == 0)
            fields.value.push_back(byte);
        else if (index == 1)
            fields.count.push_back(byte);
    }
    return fields;
}

// strtod rather than stod: an underflow is a number, not a fault; a value too
// large for a double comes back infinite and so lies above every edge.
double ReferenceValue(const std::string& field)
{
    return std::strtod(("0" + field).c_str(), nullptr);
}

std::optional<std::int32_t> ReferenceCount(const std::string& field)
{
    try {
        return std::stoi("0" + field, nullptr, 10);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// binCount when no edge is at or above the value.
std::int32_t ReferenceBin(double value)
{
    std::int32_t bin = 0;
    while (bin < binning::binCount && value > static_cast<double>(bin))
        ++bin;
    return bin;
}

void CheckRow(std::string_view line, binning::Bins& bins)
{
    const Fields fields = ReferenceSplit(line);
    const binning::RowTexts texts = binning::SplitRow(line);
    fuzzing::Require(texts.valueText == fields.value && texts.countText == fields.count, "SplitRow");

    const double value = ReferenceValue(fields.value);
    const double converted = binning::ConvertValue(texts.valueText);
    fuzzing::Require(converted == value, "ConvertValue");
    const std::optional<std::int32_t> count = ReferenceCount(fields.count);
    fuzzing::Require(binning::ConvertCount(texts.countText) == count, "ConvertCount");

    const std::int32_t bin = ReferenceBin(value);
    fuzzing::Require(binning::FindBin(bins.binEdges, converted) == bin, "FindBin");

    const binning::Bins before = bins;
    const binning::RowFault fault = binning::TallyRow(line, bins);
    const bool valueFault = bin == binning::binCount;
    const bool countFault = !count.has_value();
    if (valueFault || countFault) {
        // With both faults in one row either one may be named.
        fuzzing::Require(fault != binning::RowFault::None, "a faulty row is rejected");
        fuzzing::Require(fault != binning::RowFault::ValueAboveLastEdge || valueFault,
                         "a value fault is named only for a value above the last edge");
        fuzzing::Require(fault != binning::RowFault::CountTooLarge || countFault,
                         "a count fault is named only for a count too large");
        fuzzing::Require(bins.binTotals == before.binTotals, "a faulty row adds nothing");
        return;
    }
    fuzzing::Require(fault == binning::RowFault::None, "an accepted row is not rejected");
    binning::Bins wanted = before;
    wanted.binTotals[bin] += *count;
    fuzzing::Require(bins.binTotals == wanted.binTotals, "the count goes to the bin found");
    fuzzing::Require(bins.binEdges == before.binEdges, "the edges stay");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    binning::Bins bins = binning::MakeBins();
    fuzzing::Require(bins.binWidth == 1.0, "binWidth");
    for (std::int32_t i = 0; i < binning::binCount; ++i)
        fuzzing::Require(bins.binEdges[i] == static_cast<double>(i), "binEdges");

    const std::string_view table(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t newline = std::min(table.find('\n', start), table.size());
        CheckRow(table.substr(start, newline - start), bins);
        start = newline + 1;
    }

    std::string report;
    for (std::int32_t i = 0; i < binning::binCount; ++i)
        report += std::to_string(i) + ',' + std::to_string(bins.binTotals[i]) + '\n';
    fuzzing::Require(binning::FormatReport(bins) == report, "FormatReport");
    return 0;
}
