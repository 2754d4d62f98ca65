// Fields: minAtPercent, maxAtPercent, minLength, minQuality (as argument
// texts, read like atof), sequence line, quality line. The record checks are
// compared with a plain reading of the rules.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decimal_checks.hpp"
#include "harness.hpp"

namespace {

// The record is dropped when it is shorter than minLength, or else when its A/T share in percent
// is below minAtPercent or at least maxAtPercent. Any comparison with a NaN threshold is false, so
// that test never drops the record. An empty sequence that is not too short gives 0/0, a NaN
// share, and is kept.
bool ReferenceParameters(const std::string& sequence, double minAtPercent, double maxAtPercent,
                         double minLength)
{
    const auto length = static_cast<double>(sequence.size());
    if (length < minLength)
        return true;
    const auto count = std::count_if(sequence.begin(), sequence.end(),
                                     [](char c) { return c == 'A' || c == 'T'; });
    const double share = static_cast<double>(count) / length * 100.0;
    return share < minAtPercent || share >= maxAtPercent;
}

bool ReferenceQuality(const std::string& quality, double minQuality)
{
    std::int64_t total = 0;
    // Through signed char, a byte above 0x7f counts negative. The 64-bit total cannot overflow for
    // any input a fuzzer can supply.
    for (const char c : quality)
        total += static_cast<signed char>(c) - 33;
    // An empty quality line gives 0/0, a NaN mean, so it is never low quality. Neither is any line
    // when minQuality is NaN.
    const double mean = static_cast<double>(total) / static_cast<double>(quality.size());
    return mean < minQuality;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto fields = fuzzing::SplitFields(data, size, 6);
    // NaN, infinities, hexadecimal and subnormal thresholds all come through here.
    const double minAtPercent = std::strtod(fields[0].c_str(), nullptr);
    const double maxAtPercent = std::strtod(fields[1].c_str(), nullptr);
    const double minLength = std::strtod(fields[2].c_str(), nullptr);
    const double minQuality = std::strtod(fields[3].c_str(), nullptr);
    const std::string& sequence = fields[4];
    const std::string& quality = fields[5];

    const bool dropped =
        readfilter::decimal::CheckReadParameters(sequence, minAtPercent, maxAtPercent, minLength);
    // Each function's result must equal its reference exactly for every input, thresholds
    // included.
    fuzzing::Require(dropped == ReferenceParameters(sequence, minAtPercent, maxAtPercent, minLength),
                     "decimal::CheckReadParameters");

    const bool lowQuality = readfilter::decimal::CheckReadQuality(quality, minQuality);
    fuzzing::Require(lowQuality == ReferenceQuality(quality, minQuality), "decimal::CheckReadQuality");
    return 0;
}
