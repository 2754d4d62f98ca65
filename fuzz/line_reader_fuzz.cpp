// Layout: [buffer size][schedule length][flags][schedule bytes...][stream...].
// The reader's chunk buffer is replaced by one of exactly the chosen size, so
// any access past it trips AddressSanitizer; the source hands out chunks of the
// scheduled sizes and may fail at a chosen call. The lines must be those of
// splitting the delivered bytes at the newline byte.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "line_reader.hpp"

namespace {

struct ChunkedSource {
    std::string_view stream;
    std::vector<std::size_t> schedule;  // chunk sizes, used in turn
    std::size_t failAtCall = 0;         // 1-based; 0 never fails
    std::size_t calls = 0;
    std::size_t delivered = 0;
    bool failed = false;
};

ssize_t ReadChunk(void* source, char* into, std::size_t room)
{
    auto& s = *static_cast<ChunkedSource*>(source);
    ++s.calls;
    if (s.calls == s.failAtCall) {
        s.failed = true;
        errno = EIO;
        return -1;
    }
    std::size_t size = std::min(room, s.stream.size() - s.delivered);
    if (!s.schedule.empty())
        size = std::min(size, s.schedule[(s.calls - 1) % s.schedule.size()]);
    std::copy_n(s.stream.data() + s.delivered, size, into);
    s.delivered += size;
    return static_cast<ssize_t>(size);
}

// Lines of `bytes` split at the newline byte; a last piece without a newline is
// a line, a final newline adds none. With `wholeOnly` that last piece is left out.
std::vector<std::string> SplitLines(std::string_view bytes, bool wholeOnly)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            lines.emplace_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < bytes.size() && !wholeOnly)
        lines.emplace_back(bytes.substr(start));
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t bufferSize = data[0];
    const std::size_t scheduleLength = std::min<std::size_t>(data[1] % 32, size - 3);
    const std::uint8_t flags = data[2];

    ChunkedSource source;
    for (std::size_t i = 0; i < scheduleLength; ++i)
        source.schedule.push_back(std::size_t{data[3 + i]} + 1);
    source.failAtCall = (flags & 0x40) != 0 ? (flags & 0x3F) + 1u : 0u;
    source.stream = std::string_view(reinterpret_cast<const char*>(data) + 3 + scheduleLength,
                                     size - 3 - scheduleLength);

    // 0 asks for the reader's own size; the buffer is made only once either way.
    const std::size_t chunkSize = bufferSize != 0 ? bufferSize : readfilter::kReadChunk;
    readfilter::LineReader reader{.readSome = ReadChunk,
                                  .source = &source,
                                  .chunk = readfilter::PageBytes(chunkSize),
                                  .chunkSize = chunkSize};

    std::string line;
    if ((flags & 0x80) != 0)
        line.reserve(readfilter::kRetainedLineRoom + 1);  // a line string left large by a long line
    std::vector<std::string> lines;
    readfilter::ReadOutcome outcome;
    while ((outcome = readfilter::ReadLine(reader, line)) == readfilter::ReadOutcome::Line)
        lines.push_back(line);

    if (source.failed) {
        fuzzing::Require(outcome == readfilter::ReadOutcome::Failed, "a failed read is reported");
        fuzzing::Require(reader.error == EIO, "the failed read keeps its errno");
        fuzzing::Require(lines == SplitLines(source.stream.substr(0, source.delivered), true),
                         "lines before a failed read");
        return 0;
    }
    fuzzing::Require(outcome == readfilter::ReadOutcome::End, "the end is not a failure");
    fuzzing::Require(lines == SplitLines(source.stream, false), "lines of the whole stream");
    fuzzing::Require(readfilter::ReadLine(reader, line) == readfilter::ReadOutcome::End,
                     "the end stays the end");
    return 0;
}
