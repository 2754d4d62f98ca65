#include "decimal_checks.hpp"

#include <cstdint>

namespace readfilter::decimal {

// Every comparison below is an ordered one with the computed value on the left,
// so a threshold, share or mean that is not a number never drops a record.

bool CheckReadParameters(const std::string& sequence, const double& minAtPercent,
                         const double& maxAtPercent, const double& minLength)
{
    const std::uint64_t length = sequence.size();
    if (static_cast<double>(length) < minLength)
        return true;

    std::uint64_t count = 0;
    for (const char base : sequence)
        count += static_cast<std::uint64_t>(base == 'A' || base == 'T');

    // Divide first, then scale: 29 of 100 gives 28.999999999999996, not 29.
    const double share = static_cast<double>(count) / static_cast<double>(length) * 100.0;
    if (share < minAtPercent)
        return true;
    return share >= maxAtPercent;
}

bool CheckReadQuality(const std::string& quality, const double& minQuality)
{
    // Bytes taken as signed whatever plain char is; 64 bits so long lines of
    // high or negative values cannot wrap.
    std::int64_t total = 0;
    for (const char symbol : quality)
        total += static_cast<signed char>(symbol);
    total -= 33 * static_cast<std::int64_t>(quality.size());

    const double mean = static_cast<double>(total) / static_cast<double>(quality.size());
    return mean < minQuality;
}

}  // namespace readfilter::decimal
