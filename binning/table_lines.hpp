#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "page_aligned.hpp"

namespace binning {

inline constexpr std::size_t kTableBuffer = 64 * 1024;

// Hands every line read from `descriptor` to `onLine`, without its newline and
// straight out of one reusable buffer, until the input ends or `onLine`
// returns false. A last line without a newline is still a line. Returns 0, or
// the errno of a failed read (ENOMEM for a line that memory cannot hold). The
// buffer grows only for a line longer than it.
template <typename OnLine>
int ForEachLine(int descriptor, std::size_t bufferSize, OnLine&& onLine)
{
    std::vector<char, PageAligned<char>> buffer(bufferSize > 0 ? bufferSize : 1);
    std::size_t held = 0;  // the unfinished line at the front of the buffer
    for (;;) {
        if (held == buffer.size()) {
            // A line too long to hold is a failed read, not a crash.
            try {
                buffer.resize(buffer.size() * 2);
            } catch (const std::bad_alloc&) {
                return ENOMEM;
            }
        }
        const ssize_t got = ::read(descriptor, buffer.data() + held, buffer.size() - held);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0) {
            if (held > 0)
                onLine(std::string_view(buffer.data(), held));
            return 0;
        }
        const char* lineStart = buffer.data();
        const char* const end = buffer.data() + held + got;
        // The held bytes were searched already.
        const char* searchFrom = lineStart + held;
        while (const void* found = std::memchr(searchFrom, '\n', static_cast<std::size_t>(end - searchFrom))) {
            const char* newline = static_cast<const char*>(found);
            if (!onLine(std::string_view(lineStart, static_cast<std::size_t>(newline - lineStart))))
                return 0;
            lineStart = searchFrom = newline + 1;
        }
        held = static_cast<std::size_t>(end - lineStart);
        std::memmove(buffer.data(), lineStart, held);
    }
}

}  // namespace binning
