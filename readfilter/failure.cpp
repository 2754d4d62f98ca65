/*
 * Builds each report line in a fixed 4096-byte buffer, appending it byte by byte, and writes it to
 * standard error with write, so no heap memory is used. A line longer than the buffer goes out in
 * several writes.
 */
#include "failure.hpp"

#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace readfilter {

namespace {

// A line up to this size goes out in one write, so it cannot interleave with
// another process's output; a longer one is still one line.
struct ErrorLine {
    char bytes[4096];
    std::size_t used = 0;
};

// Loops because a write may take only part of the bytes. A failed or zero-byte write ends the loop
// and drops the rest of the line. `used` is reset either way, so the buffer can be filled again.
void Flush(ErrorLine& line)
{
    const char* next = line.bytes;
    while (line.used > 0) {
        const ssize_t wrote = ::write(STDERR_FILENO, next, line.used);
        if (wrote <= 0)
            break;
        next += wrote;
        line.used -= static_cast<std::size_t>(wrote);
    }
    line.used = 0;
}

void Append(ErrorLine& line, char byte)
{
    // A full buffer is written out before the next byte goes in, so a line of any length fits,
    // split across writes.
    if (line.used == sizeof line.bytes)
        Flush(line);
    line.bytes[line.used++] = byte;
}

void Append(ErrorLine& line, std::string_view text)
{
    for (const char byte : text)
        Append(line, byte);
}

void AppendShown(ErrorLine& line, std::string_view path)
{
    constexpr char kHex[] = "0123456789abcdef";
    for (const char byte : path) {
        const auto code = static_cast<unsigned char>(byte);
        // Bytes from 0x80 up pass unchanged, so multibyte UTF-8 names stay readable. A newline
        // (0x0a) becomes the four characters \x0a.
        if (code >= 0x20 && code != 0x7f) {
            Append(line, byte);
            continue;
        }
        Append(line, "\\x");
        Append(line, kHex[code >> 4]);
        Append(line, kHex[code & 0xf]);
    }
}

void Finish(ErrorLine& line)
{
    Append(line, '\n');
    Flush(line);
}

}  // namespace

void ReportFailure(std::string_view program, std::string_view path, int errorNumber)
{
    // strerror supplies the reason text.
    ReportFailure(program, path, std::string_view(std::strerror(errorNumber)));
}

void ReportFailure(std::string_view program, std::string_view path, std::string_view reason)
{
    ErrorLine line;
    Append(line, program);
    Append(line, ": ");
    AppendShown(line, path);
    Append(line, ": ");
    Append(line, reason);
    Finish(line);
}

void ReportUsage(std::string_view program)
{
    ErrorLine line;
    Append(line, "usage: ");
    Append(line, program);
    Append(line, " INPUT MIN_AT_PERCENT MAX_AT_PERCENT MIN_LENGTH MIN_QUALITY OUTPUT");
    Finish(line);
}

}  // namespace readfilter
