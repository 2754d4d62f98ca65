/*
 * Cuts an input into lines through one fixed chunk buffer that a ReadSome function refills. The
 * reader's begin and end mark the bytes not yet handed out, and a line may be gathered across
 * several refills.
 */
#include "line_reader.hpp"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace readfilter {

ssize_t ReadDescriptor(void* source, char* into, std::size_t room)
{
    const int descriptor = *static_cast<const int*>(source);
    for (;;) {
        const ssize_t got = ::read(descriptor, into, room);
        // A read cut short by a signal is retried. A count, the end, or any other error is
        // returned as it is.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

namespace {

ReadOutcome ReadInto(LineReader& reader, std::string& line)
{
    // Swapping with an empty string releases the allocation, which clear alone would keep.
    if (line.capacity() > kRetainedLineRoom)
        std::string().swap(line);
    line.clear();
    bool tookBytes = false;
    for (;;) {
        if (reader.begin < reader.end) {
            const char* start = reader.chunk.data() + reader.begin;
            const std::size_t available = reader.end - reader.begin;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
            if (newline != nullptr) {
                line.append(start, static_cast<std::size_t>(newline - start));
                // The bytes after the newline stay in the chunk for the next call.
                reader.begin += static_cast<std::size_t>(newline - start) + 1;
                return ReadOutcome::Line;
            }
            line.append(start, available);
            reader.begin = reader.end;
            tookBytes = true;
        }
        if (reader.exhausted)
            return tookBytes ? ReadOutcome::Line : ReadOutcome::End;
        // The read may overwrite the chunk from its start, because every byte before end has
        // already been copied into `line`.
        const ssize_t got = reader.readSome(reader.source, reader.chunk.data(), reader.chunkSize);
        if (got < 0) {
            reader.error = errno;
            return ReadOutcome::Failed;
        }
        reader.begin = 0;
        reader.end = static_cast<std::size_t>(got);
        // A zero-byte read marks the end, so later calls return End without reading again.
        reader.exhausted = got == 0;
    }
}

}  // namespace

ReadOutcome ReadLine(LineReader& reader, std::string& line)
{
    // A line too long to hold is a failed read, like any other.
    try {
        return ReadInto(reader, line);
    } catch (const std::bad_alloc&) {
        reader.error = ENOMEM;
        return ReadOutcome::Failed;
    }
}

}  // namespace readfilter
