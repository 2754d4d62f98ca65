#pragma once

#include <cstdint>

namespace readfilter {

// How a value of 2^31 or more in magnitude becomes 32 bits. Both keep the low
// 32 bits; ClampTo64 first clamps to the signed 64-bit range, KeepLow32 takes
// the exact value. They differ only from 2^63 on.
enum class Overflow { ClampTo64, KeepLow32 };

// atoi's reading without its undefined overflow: leading blanks, an optional
// sign, the digits up to the first other byte; 0 when there are none.
std::int32_t ConvertWholeNumber(const char* text, Overflow rule);

}  // namespace readfilter
