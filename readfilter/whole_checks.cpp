#include "whole_checks.hpp"

#include <algorithm>

namespace readfilter::whole {

bool CheckReadParameters(const std::string& sequence, std::int32_t minAtPercent,
                         std::int32_t maxAtPercent, std::int32_t minLength,
                         std::uint64_t sequenceLength)
{
    // Signed comparison: a negative minimum drops nothing.
    if (minLength > 0 && sequenceLength < static_cast<std::uint64_t>(minLength))
        return true;

    // Positions past the end of the line, should a caller pass them, count as
    // bytes that are not A, T or U.
    const std::uint64_t judged = std::min<std::uint64_t>(sequenceLength, sequence.size());
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < judged; ++i) {
        const char base = sequence[i];
        count += static_cast<std::uint64_t>(base == 'A' || base == 'T' || base == 'U');
    }

    // Divide first, then scale: 29 of 100 gives 28.999999999999996, not 29.
    const double share = static_cast<double>(count) / static_cast<double>(sequenceLength) * 100.0;
    if (static_cast<double>(minAtPercent) > share)
        return true;
    return share >= static_cast<double>(maxAtPercent);
}

bool CheckReadQuality(const std::string& quality, std::int32_t minQuality,
                      std::uint64_t sequenceLength)
{
    // A short line reads as zero bytes past its end, each worth -33; the 64-bit
    // signed total keeps a negative sum negative instead of wrapping.
    const std::uint64_t present = std::min<std::uint64_t>(sequenceLength, quality.size());
    std::int64_t total = 0;
    for (std::uint64_t i = 0; i < present; ++i)
        total += static_cast<signed char>(quality[i]);
    total -= 33 * static_cast<std::int64_t>(sequenceLength);

    // 0 / 0 is not a number, and an ordered comparison with it keeps the record.
    const double mean = static_cast<double>(total) / static_cast<double>(sequenceLength);
    return static_cast<double>(minQuality) > mean;
}

}  // namespace readfilter::whole
