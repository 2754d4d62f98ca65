#pragma once

#include <cstdint>
#include <string>

// Record tests of readsift and readsift-portable: whole-number thresholds,
// U counted with A and T. True means drop.
namespace readfilter::whole {

// Judges the first `sequenceLength` bytes of `sequence`: too short, or an
// A/T share outside [minAtPercent, maxAtPercent).
bool CheckReadParameters(const std::string& sequence, std::int32_t minAtPercent,
                         std::int32_t maxAtPercent, std::int32_t minLength,
                         std::uint64_t sequenceLength);

// Mean Phred+33 quality over `sequenceLength` positions of `quality` below
// `minQuality`.
bool CheckReadQuality(const std::string& quality, std::int32_t minQuality,
                      std::uint64_t sequenceLength);

}  // namespace readfilter::whole
