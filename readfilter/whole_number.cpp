/*
 * Reads atoi's text form into 32 bits, keeping the magnitude both wrapped and saturated so either
 * overflow rule can be applied after one pass.
 */
#include "whole_number.hpp"

namespace readfilter {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr std::uint64_t kTwoTo63 = std::uint64_t{1} << 63;

}  // namespace

std::int32_t ConvertWholeNumber(const char* text, Overflow rule)
{
    while (IsBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;

    std::uint64_t low = 0;         // the magnitude modulo 2^64
    std::uint64_t saturated = 0;   // the magnitude, stopped at 2^63
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<std::uint64_t>(*text - '0');
        low = low * 10 + digit;
        // Checking before multiplying keeps the magnitude from wrapping; it ends at 2^63 or stays
        // there.
        if (saturated < kTwoTo63)
            saturated = saturated > (kTwoTo63 - digit) / 10 ? kTwoTo63 : saturated * 10 + digit;
    }

    // Negating modulo 2^64 gives two's-complement bits, and the final cast keeps the low 32:
    // 4294967303 becomes 7.
    std::uint64_t bits = negative ? 0 - low : low;
    if (rule == Overflow::ClampTo64 && saturated >= kTwoTo63)
        bits = negative ? kTwoTo63 : kTwoTo63 - 1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

}  // namespace readfilter
