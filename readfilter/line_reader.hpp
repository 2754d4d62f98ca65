#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

#include "page_aligned.hpp"

namespace readfilter {

// Fills `into` with up to `room` bytes; returns the count, 0 at the end of the
// input, or -1 with errno set. Taking the source as a function lets tests feed
// arbitrary chunks.
using ReadSome = ssize_t (*)(void* source, char* into, std::size_t room);

inline constexpr std::size_t kReadChunk = 128 * 1024;

// A line string that grew past this is given back before the next read, so one
// huge line does not pin its memory for the rest of the run.
inline constexpr std::size_t kRetainedLineRoom = 64 * 1024;

struct LineReader {
    ReadSome readSome = nullptr;
    void* source = nullptr;
    PageBytes chunk = PageBytes(kReadChunk);
    std::size_t chunkSize = kReadChunk;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool exhausted = false;
    int error = 0;  // errno of the failed read
};

enum class ReadOutcome { Line, End, Failed };

// Source for a POSIX file descriptor; `source` points to the int.
ssize_t ReadDescriptor(void* source, char* into, std::size_t room);

// Reads the bytes up to the next newline into `line`, without the newline.
// A last line without a newline is still a line; a failed read (ENOMEM for a
// line that memory cannot hold) is told apart from the end of the input.
ReadOutcome ReadLine(LineReader& reader, std::string& line);

}  // namespace readfilter
