#pragma once

#include <string>

// Record tests of readsift-macos: decimal thresholds, only A and T counted,
// the mean taken over the quality line's own length. True means drop.
namespace readfilter::decimal {

bool CheckReadParameters(const std::string& sequence, const double& minAtPercent,
                         const double& maxAtPercent, const double& minLength);

bool CheckReadQuality(const std::string& quality, const double& minQuality);

}  // namespace readfilter::decimal
