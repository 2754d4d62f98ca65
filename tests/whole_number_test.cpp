/*
 * Checks readfilter::ConvertWholeNumber against atoi-style parsing under both overflow rules.
 * Leading white space and one sign are skipped, decimal digits are read up to the first other
 * byte, and text with no digit there gives 0. ClampTo64 saturates to the 64-bit range and keeps
 * the low 32 bits. KeepLow32 keeps the low 32 bits of the exact value. For 2^63 + 30, clamping
 * gives 2^63 - 1, whose low 32 bits read as -1, while the exact rule gives 30.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "whole_number.hpp"

namespace {

using readfilter::ConvertWholeNumber;
using readfilter::Overflow;

// 0x1A gives 0 because parsing stops at the x, and 3e1 gives 3 because it stops at the e.
struct Conversion {
    std::string text;
    std::int32_t clamped;  // readsift
    std::int32_t exact;    // readsift-portable
};

void PrintTo(const Conversion& c, std::ostream* os)
{
    *os << c.text;
}

class WholeNumberTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(WholeNumberTest, ConvertsLikeAtoiWithEachOverflowRule)
{
    const Conversion& c = GetParam();
    EXPECT_EQ(ConvertWholeNumber(c.text.c_str(), Overflow::ClampTo64), c.clamped) << c.text;
    EXPECT_EQ(ConvertWholeNumber(c.text.c_str(), Overflow::KeepLow32), c.exact) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumberTest,
    ::testing::Values(
        Conversion{"30", 30, 30}, Conversion{"30abc", 30, 30}, Conversion{"30.9", 30, 30},
        Conversion{"  +30", 30, 30}, Conversion{"\t30", 30, 30},
        Conversion{" \t\n\v\f\r7", 7, 7}, Conversion{"-5", -5, -5}, Conversion{"3e1", 3, 3},
        Conversion{"0x1A", 0, 0}, Conversion{"abc", 0, 0}, Conversion{"", 0, 0},
        Conversion{"-", 0, 0}, Conversion{"+-3", 0, 0}, Conversion{"- 3", 0, 0},
        Conversion{"0007", 7, 7}, Conversion{"-0", 0, 0},
        Conversion{"2147483647", 2147483647, 2147483647},
        Conversion{"-2147483648", INT32_MIN, INT32_MIN},
        // 2^31 and 2^32 + 30 keep their low 32 bits in both builds.
        Conversion{"2147483648", INT32_MIN, INT32_MIN}, Conversion{"4294967326", 30, 30},
        Conversion{"-4294967297", -1, -1},
        // 2^63 - 1 and -2^63 lie inside the 64-bit range.
        Conversion{"9223372036854775807", -1, -1}, Conversion{"-9223372036854775808", 0, 0},
        // 2^63 and beyond: clamped first, or taken exactly.
        Conversion{"9223372036854775808", -1, 0}, Conversion{"9223372036854775838", -1, 30},
        Conversion{"-9223372036854775809", 0, -1},
        // 2^64 + 5, and digit strings of any length.
        Conversion{"18446744073709551621", -1, 5},
        Conversion{"1234567890123456789012345678901234567890", -1, -834729262},
        Conversion{"-1234567890123456789012345678901234567890", 0, 834729262}));

}  // namespace
