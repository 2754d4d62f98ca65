// Fields: minAtPercent, maxAtPercent, minLength, minQuality (as argument
// texts), sequence line, quality line. Every conversion is checked against a
// reference of its own; the record checks against a plain reading of the rules.

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "harness.hpp"
#include "whole_number.hpp"
#include "whole_checks.hpp"

namespace {

using readfilter::Overflow;

// Works on the digit text itself: the low 32 bits by long division's
// remainder, and the magnitude only as far as the clamp needs it (digits
// beyond 19 significant ones are at least 10^19 > 2^63; up to 19 they fit in
// 64 unsigned bits).
std::int32_t ReferenceConversion(std::string_view text, Overflow rule)
{
    // find_first_not_of gives npos on all-whitespace text; the min turns that into removing the
    // whole text, leaving no digits and a result of 0.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    // The digits stop at the first other byte, so "12ab" reads as 12, and text with no digits
    // reads as 0.
    const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));

    // Leading zeros are skipped so they do not count toward the 19-digit limit: "000123" leaves
    // "123".
    const std::size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string_view significant = digits.substr(firstSignificant);
    std::uint64_t low32 = 0;
    for (const char d : significant)
        low32 = (low32 * 10 + static_cast<std::uint64_t>(d - '0')) % (std::uint64_t{1} << 32);
    const bool huge = significant.size() > 19;
    std::uint64_t magnitude = 0;
    if (!huge)
        for (const char d : significant)
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(d - '0');

    const std::uint64_t twoTo63 = std::uint64_t{1} << 63;
    if (rule == Overflow::ClampTo64) {
        // A positive value past 2^63 - 1 clamps to it. Its low 32 bits are all ones, which is -1.
        if (!negative && (huge || magnitude > twoTo63 - 1))
            return -1;  // low 32 bits of 2^63 - 1
        if (negative && (huge || magnitude >= twoTo63))
            return 0;   // low 32 bits of -2^63
    }
    // Negation modulo 2^32. For "-1", low32 is 1 and the bits become 2^32 - 1, which is -1. The
    // outer modulo maps a low32 of 0 to 0, not 2^32.
    const std::uint64_t bits = negative ? ((std::uint64_t{1} << 32) - low32) % (std::uint64_t{1} << 32)
                                        : low32;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// Checks both overflow rules on the same text and returns the clamped value as the threshold.
std::int32_t CheckedConversion(const std::string& text)
{
    const std::int32_t clamped = readfilter::ConvertWholeNumber(text.c_str(), Overflow::ClampTo64);
    const std::int32_t low = readfilter::ConvertWholeNumber(text.c_str(), Overflow::KeepLow32);
    // Like a program argument, the text ends at its first zero byte.
    const std::int32_t clampedWanted = ReferenceConversion(text.c_str(), Overflow::ClampTo64);
    const std::int32_t lowWanted = ReferenceConversion(text.c_str(), Overflow::KeepLow32);
    // The values are printed before Require aborts, so the log shows what differed.
    if (clamped != clampedWanted || low != lowWanted)
        std::fprintf(stderr, "\"%s\": ClampTo64 %" PRId32 " (want %" PRId32 "), KeepLow32 %" PRId32
                     " (want %" PRId32 ")\n", text.c_str(), clamped, clampedWanted, low, lowWanted);
    fuzzing::Require(clamped == clampedWanted, "ConvertWholeNumber ClampTo64");
    fuzzing::Require(low == lowWanted, "ConvertWholeNumber KeepLow32");
    return clamped;
}

// True means drop. A sequence shorter than minLength is dropped, and A, T and U all count toward
// the share.
bool ReferenceParameters(const std::string& sequence, std::int32_t minAtPercent,
                         std::int32_t maxAtPercent, std::int32_t minLength)
{
    const auto length = static_cast<std::int64_t>(sequence.size());
    if (length < minLength)
        return true;
    const auto count = std::count_if(sequence.begin(), sequence.end(),
                                     [](char c) { return c == 'A' || c == 'T' || c == 'U'; });
    // With an empty sequence and minLength of 0 or less, share is 0/0, which is not a number. Both
    // comparisons are then false, and the record is kept.
    const double share = static_cast<double>(count) / static_cast<double>(length) * 100.0;
    return static_cast<double>(minAtPercent) > share || share >= static_cast<double>(maxAtPercent);
}

// The mean is taken over the sequence's length. Quality bytes past it are ignored, and a missing
// byte counts as 0, that is -33. With a sequence length of 0 the mean is not a number, and the
// record is never low quality.
bool ReferenceQuality(const std::string& quality, std::int32_t minQuality, std::size_t sequenceLength)
{
    std::int64_t total = 0;
    for (std::size_t i = 0; i < sequenceLength; ++i) {
        const int byte = i < quality.size() ? static_cast<signed char>(quality[i]) : 0;
        total += byte - 33;
    }
    const double mean = static_cast<double>(total) / static_cast<double>(sequenceLength);
    return static_cast<double>(minQuality) > mean;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A field absent from the input is empty and converts to 0.
    const auto fields = fuzzing::SplitFields(data, size, 6);
    const std::int32_t minAtPercent = CheckedConversion(fields[0]);
    const std::int32_t maxAtPercent = CheckedConversion(fields[1]);
    const std::int32_t minLength = CheckedConversion(fields[2]);
    const std::int32_t minQuality = CheckedConversion(fields[3]);
    const std::string& sequence = fields[4];
    const std::string& quality = fields[5];

    // The length is passed separately from the sequence, and the reference uses the sequence's own
    // size.
    const bool dropped = readfilter::whole::CheckReadParameters(
        sequence, minAtPercent, maxAtPercent, minLength, sequence.size());
    fuzzing::Require(dropped == ReferenceParameters(sequence, minAtPercent, maxAtPercent, minLength),
                     "whole::CheckReadParameters");

    // The quality line is judged against the sequence's length, not its own.
    const bool lowQuality = readfilter::whole::CheckReadQuality(quality, minQuality, sequence.size());
    fuzzing::Require(lowQuality == ReferenceQuality(quality, minQuality, sequence.size()),
                     "whole::CheckReadQuality");
    return 0;
}
