/*
 * Drives LineReader through ReadLine with scripted sources and checks how bytes turn into lines.
 * ChunkedSource holds the bytes and a cursor, and ReadChunked serves them as the reader's readSome
 * callback, with the source as its context. ReadAll collects every Line outcome until the first
 * End or Failed, along with the reader's error. The parameterised suite replays each input under
 * several source step sizes and reader chunk sizes, so a line split across any number of reads
 * must come out the same. Other tests cover long lines, buffer alignment, read failures and
 * repeated End.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "line_reader.hpp"

namespace {

using readfilter::LineReader;
using readfilter::ReadLine;
using readfilter::ReadOutcome;

// Hands out `bytes` at most `step` bytes per call, then fails with `failWith`
// (0: ends normally).
struct ChunkedSource {
    std::string bytes;
    std::size_t step = 1;
    int failWith = 0;
    std::size_t offset = 0;
};

// Returns -1 with errno set only after every byte has been handed out and failWith is nonzero;
// otherwise it returns 0 at the end, which the reader takes as End.
ssize_t ReadChunked(void* context, char* into, std::size_t room)
{
    auto& source = *static_cast<ChunkedSource*>(context);
    if (source.offset == source.bytes.size() && source.failWith != 0) {
        errno = source.failWith;
        return -1;
    }
    // Example: room 5, step 3 and 2 bytes left give take 2. A step of 1 forces one byte per call.
    const std::size_t take = std::min({room, source.step, source.bytes.size() - source.offset});
    std::memcpy(into, source.bytes.data() + source.offset, take);
    source.offset += take;
    return static_cast<ssize_t>(take);
}

struct Outcome {
    std::vector<std::string> lines;
    ReadOutcome last;
    int error;
};

Outcome ReadAll(ChunkedSource source, std::size_t chunkSize = readfilter::kReadChunk)
{
    // The reader keeps a pointer to this by-value copy, so each ReadAll starts from offset 0 and
    // the caller's source is never advanced.
    LineReader reader{.readSome = ReadChunked, .source = &source};
    reader.chunkSize = chunkSize;
    Outcome outcome{{}, ReadOutcome::End, 0};
    std::string line;
    // Line is the only outcome that carries a line. The loop stops at End or Failed and keeps that
    // outcome in last.
    while ((outcome.last = ReadLine(reader, line)) == ReadOutcome::Line)
        outcome.lines.push_back(line);
    outcome.error = reader.error;
    return outcome;
}

struct Split {
    std::string name;
    std::string bytes;
    std::vector<std::string> lines;
};

void PrintTo(const Split& split, std::ostream* os)
{
    *os << split.name;
}

class LineReaderTest : public ::testing::TestWithParam<Split> {};

TEST_P(LineReaderTest, SplitsAtTheNewlineByteOnlyWhateverTheChunkSize)
{
    const Split& split = GetParam();
    // A step of 4096 delivers each input in one read, while steps 1 to 7 cut lines at every
    // position across reads.
    for (const std::size_t step : {1, 2, 3, 7, 4096}) {
        for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{5}, readfilter::kReadChunk}) {
            const Outcome outcome = ReadAll({split.bytes, step}, chunkSize);
            EXPECT_EQ(outcome.last, ReadOutcome::End);
            EXPECT_EQ(outcome.lines, split.lines) << "step " << step << ", chunk " << chunkSize;
        }
    }
}

// The explicit length keeps the zero byte, which the char-pointer constructor would stop at.
const std::string kZeroAndHigh{"A\0B\x80\xff", 5};

INSTANTIATE_TEST_SUITE_P(
    Inputs, LineReaderTest,
    ::testing::Values(
        Split{"Empty", "", {}}, Split{"OneNewline", "\n", {""}},
        Split{"LastLineWithoutNewline", "a\nb", {"a", "b"}},
        Split{"FinalNewlineAddsNoLine", "a\nb\n", {"a", "b"}},
        Split{"EmptyLinesInBetween", "\n\na\n\n", {"", "", "a", ""}},
        Split{"CarriageReturnStays", "a\r\nb\r\n", {"a\r", "b\r"}},
        Split{"LoneCarriageReturnEndsNothing", "a\rb\n", {"a\rb"}},
        Split{"ZeroAndHighBytesStay", kZeroAndHigh + "\n" + kZeroAndHigh, {kZeroAndHigh, kZeroAndHigh}}),
    [](const auto& info) { return info.param.name; });

TEST(LineReaderLongLines, ReadsLinesOfAnyLengthWhole)
{
    const std::string sixty(60000, 'A');
    const std::string twoHundred(200000, 'C');
    const std::string million(1 << 20, 'G');
    const Outcome outcome = ReadAll({sixty + "\n" + twoHundred + "\n" + million, 1 << 16});
    ASSERT_EQ(outcome.lines.size(), 3u);
    EXPECT_EQ(outcome.lines[0], sixty);
    EXPECT_EQ(outcome.lines[1], twoHundred);
    EXPECT_EQ(outcome.lines[2], million);
}

TEST(LineReaderLongLines, GivesBackTheRoomOfAHugeLine)
{
    // With a step of 1 << 16, the 1 MiB line arrives in 16 reads before the short line.
    ChunkedSource source{std::string(1 << 20, 'A') + "\nshort\n", 1 << 16};
    LineReader reader{.readSome = ReadChunked, .source = &source};
    std::string line;
    ASSERT_EQ(ReadLine(reader, line), ReadOutcome::Line);
    ASSERT_EQ(ReadLine(reader, line), ReadOutcome::Line);
    EXPECT_EQ(line, "short");
    // After a short line, the string must not keep the room that the long line needed.
    EXPECT_LE(line.capacity(), readfilter::kRetainedLineRoom);
}

TEST(LineReaderChunk, ReadsIntoAChunkThatStartsOnAPageBoundary)
{
    // Some processors copy a read to 16 bytes past a boundary five times slower.
    struct Seen {
        char* into = nullptr;
    } seen;
    // Returning 0 on the first call ends the input at once, so the only address recorded is the
    // first buffer the reader offers.
    LineReader reader{.readSome = [](void* context, char* into, std::size_t) -> ssize_t {
                          static_cast<Seen*>(context)->into = into;
                          return 0;
                      },
                      .source = &seen};
    std::string line;
    ASSERT_EQ(ReadLine(reader, line), ReadOutcome::End);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(seen.into) % static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), 0u);
}

TEST(LineReaderFailures, AFailedReadIsToldApartFromTheEnd)
{
    // The partial last line before the failure is not delivered as a line.
    const Outcome outcome = ReadAll({"a\nb\npartial", 3, EIO});
    // With step 3, the reads give "a\nb", "\npa", "rti" and "al" before the EIO failure.
    EXPECT_EQ(outcome.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(outcome.last, ReadOutcome::Failed);
    EXPECT_EQ(outcome.error, EIO);
}

TEST(LineReaderFailures, TheEndStaysTheEnd)
{
    // "x" has no newline, so the first call yields it as a line and every later call reports End.
    ChunkedSource source{"x", 1};
    LineReader reader{.readSome = ReadChunked, .source = &source};
    std::string line;
    EXPECT_EQ(ReadLine(reader, line), ReadOutcome::Line);
    EXPECT_EQ(ReadLine(reader, line), ReadOutcome::End);
    EXPECT_EQ(ReadLine(reader, line), ReadOutcome::End);
}

}  // namespace
