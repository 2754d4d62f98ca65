/*
 * Table tests for the two drop decisions of readfilter::whole, where true means drop.
 * CheckReadParameters takes the percentage of A, T and U bytes over the judged length. It drops
 * below the minimum share, at or above the maximum, or below the minimum length. CheckReadQuality
 * drops when the mean of each byte minus 33 over the sequence length is below the minimum. gtest
 * prints each case by its name and uses it as the test name.
 */
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "whole_checks.hpp"

namespace {

using readfilter::whole::CheckReadParameters;
using readfilter::whole::CheckReadQuality;

// `atCount` bytes of A followed by G up to `length`.
std::string Mix(int atCount, int length)
{
    // Expects 0 <= atCount <= length; the G bytes never count toward the share.
    return std::string(static_cast<std::size_t>(atCount), 'A') +
           std::string(static_cast<std::size_t>(length - atCount), 'G');
}

struct SequenceCase {
    std::string name;
    std::string sequence;
    std::int32_t minAtPercent;
    std::int32_t maxAtPercent;
    std::int32_t minLength;
    bool drop;
    std::optional<std::uint64_t> sequenceLength = std::nullopt;  // the line's size when absent
};

// gtest uses this printer for the parameter, so failures show the name rather than raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceTest, DropsOnLengthAndShareWindow)
{
    const SequenceCase& c = GetParam();
    // OnlyTheJudgedPrefixCounts gives 2, so only AA is judged and the share is 100.
    const std::uint64_t length = c.sequenceLength.value_or(c.sequence.size());
    EXPECT_EQ(CheckReadParameters(c.sequence, c.minAtPercent, c.maxAtPercent, c.minLength, length), c.drop);
}

// Example: 29 / 100 in double, times 100, is 28.999999999999996, under both a minimum and a
// maximum of 29, while 14 / 100 times 100 is 14.000000000000002, at a maximum of 14. A CR counts
// in the length only, so ATAT\r is 4 of 5, share 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceTest,
    ::testing::Values(
        // Division before multiplication: these shares fall just below the whole number.
        SequenceCase{"Share29Of100BelowMin29", Mix(29, 100), 29, 101, 0, true},
        SequenceCase{"Share29Of100BelowMax29", Mix(29, 100), 28, 29, 0, false},
        SequenceCase{"Share57Of100BelowMin57", Mix(57, 100), 57, 101, 0, true},
        SequenceCase{"Share57Of100BelowMax57", Mix(57, 100), 0, 57, 0, false},
        SequenceCase{"Share58Of100BelowMin58", Mix(58, 100), 58, 101, 0, true},
        SequenceCase{"Share29Of50BelowMax58", Mix(29, 50), 0, 58, 0, false},
        // ... and these just above it.
        SequenceCase{"Share14Of100AtMax14", Mix(14, 100), 0, 14, 0, true},
        SequenceCase{"Share7Of25AtMin28", Mix(7, 25), 28, 101, 0, false},
        SequenceCase{"Share11Of20AtMax55", Mix(11, 20), 0, 55, 0, true},
        SequenceCase{"OneThirdInside33To34", Mix(1, 3), 33, 34, 0, false},
        SequenceCase{"ExactHalfAtMin", Mix(50, 100), 50, 101, 0, false},
        SequenceCase{"ExactHalfAtMax", Mix(50, 100), 0, 50, 0, true},
        SequenceCase{"AllATUIsShare100AtMax100", "ATUUTA", 0, 100, 0, true},
        SequenceCase{"AllATUIsShare100BelowMax101", "ATUUTA", 100, 101, 0, false},
        SequenceCase{"NoATUIsShare0InOpenWindow", "GCNN", 0, 1, 0, false},
        SequenceCase{"NoATUIsShare0AtMax0", "GCNN", -5, 0, 0, true},
        SequenceCase{"NoATUIsShare0BelowMin1", "GCNN", 1, 101, 0, true},
        SequenceCase{"UCountsShare50", "AUGC", 50, 51, 0, false},
        SequenceCase{"LowerCaseDoesNotCount", "atGC", 1, 101, 0, true},
        SequenceCase{"TopBitVariantsOfTAndUDoNotCount", "\xD4\xD5GC", 1, 101, 0, true},
        SequenceCase{"CarriageReturnCountsInLengthOnly", "ATAT\r", 80, 81, 0, false},
        SequenceCase{"CarriageReturnLowersShare", "ATAT\r", 81, 101, 0, true},
        SequenceCase{"EmptyWindowDropsNonEmpty", Mix(50, 100), 60, 40, 0, true},
        SequenceCase{"WideWindowDropsNothing", "GGAT", 0, 101, 0, false},
        SequenceCase{"OnlyTheJudgedPrefixCounts", "AAGG", 0, 100, 0, true, 2},
        // Length: inclusive minimum; an empty sequence has no share and passes the window.
        SequenceCase{"LengthEqualToMinimumPasses", Mix(25, 50), 0, 101, 50, false},
        SequenceCase{"LengthBelowMinimumDrops", Mix(25, 50), 0, 101, 51, true},
        SequenceCase{"EmptyPassesAnyWindowWithMinimum0", "", 60, 40, 0, false},
        SequenceCase{"EmptyDroppedByMinimum1", "", 0, 101, 1, true},
        // A negative minimum length drops nothing.
        SequenceCase{"NegativeMinimumLength", "ACGT", 0, 101, -1, false},
        SequenceCase{"MostNegativeMinimumLength", "ACGT", 0, 101, INT32_MIN, false},
        SequenceCase{"EmptyWithNegativeMinimumLength", "", 0, 101, -1, false}),
    [](const auto& info) { return info.param.name; });

struct QualityCase {
    std::string name;
    std::string quality;
    std::int32_t minQuality;
    std::uint64_t sequenceLength;
    bool drop;
};

void PrintTo(const QualityCase& c, std::ostream* os)
{
    *os << c.name;
}

class QualityTest : public ::testing::TestWithParam<QualityCase> {};

TEST_P(QualityTest, DropsWhenTheMeanIsBelowTheMinimum)
{
    const QualityCase& c = GetParam();
    EXPECT_EQ(CheckReadQuality(c.quality, c.minQuality, c.sequenceLength), c.drop);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QualityTest,
    ::testing::Values(
        QualityCase{"Mean40PassesAt40", "IIIII", 40, 5, false},
        QualityCase{"Mean40DroppedAt41", "IIIII", 41, 5, true},
        QualityCase{"Mean27Point3PassesAt27", "II#", 27, 3, false},
        QualityCase{"Mean27Point3DroppedAt28", "II#", 28, 3, true},
        QualityCase{"OnlyLeadingPositionsCount", "IIIIIIIIII", 40, 5, false},
        QualityCase{"OnlyLeadingPositionsCountDrop", "IIIII!!!!!", 41, 5, true},
        QualityCase{"CarriageReturnCountsMinus20", "IIII\r", 28, 5, false},
        QualityCase{"CarriageReturnCountsMinus20Drop", "IIII\r", 29, 5, true},
        QualityCase{"OneShortReadsZeroByte", "IIII", 25, 5, false},
        QualityCase{"OneShortReadsZeroByteDrop", "IIII", 26, 5, true},
        QualityCase{"Byte7FCounts94", "\x7f\x7f\x7f", 94, 3, false},
        QualityCase{"Byte7FCounts94Drop", "\x7f\x7f\x7f", 95, 3, true},
        QualityCase{"EmptySequenceHasNoMean", "", INT32_MAX, 0, false},
        QualityCase{"MinimumZeroOrBelowPassesValidCharacters", "!", INT32_MIN, 1, false},
        // Two or more short: every missing position is a zero byte, (80 - 4 * 33) / 4.
        QualityCase{"TwoShortPassesAtMean3Point5", "II", 3, 4, false},
        QualityCase{"TwoShortDroppedAt4", "II", 4, 4, true},
        QualityCase{"EmptyLineForLongSequence", "", -33, 3, false},
        QualityCase{"EmptyLineForLongSequenceDrop", "", -32, 3, true},
        // Negative totals stay negative: a positive minimum drops them.
        QualityCase{"SpaceIsMinus1", " ", 1, 1, true},
        QualityCase{"SpaceIsMinus1PassesAtMinus1", " ", -1, 1, false},
        QualityCase{"EmptyLineOneShort", "", 1, 1, true},
        QualityCase{"HighBytesAreNegative", "\x80\x80", 1, 2, true},
        QualityCase{"HighBytesPassAtTheirMean", "\x80\x80", -161, 2, false},
        QualityCase{"ByteFFIsMinus34", "\xff", -34, 1, false},
        QualityCase{"ByteFFIsMinus34Drop", "\xff", -33, 1, true}),
    [](const auto& info) { return info.param.name; });

// The spaces line checks the negative side: a total of -50,000,000 gives mean -1, below 0.
TEST(QualityLongLines, LargeTotalsDoNotWrap)
{
    // 50 million '~' (93 each) overflow 32 bits; the mean stays 93.
    const std::string line(50'000'000, '~');
    EXPECT_FALSE(CheckReadQuality(line, 93, line.size()));
    EXPECT_TRUE(CheckReadQuality(line, 94, line.size()));
    const std::string spaces(50'000'000, ' ');
    EXPECT_TRUE(CheckReadQuality(spaces, 0, spaces.size()));
}

}  // namespace
