/*
 * Collects one error line in ErrorLine's fixed buffer and writes it to standard error when the
 * buffer fills or when Finish ends the line. Flush is the only writer; the Append functions and
 * AppendShown only add bytes.
 */
#include "error_line.hpp"

#include <unistd.h>

namespace binning {

namespace {

void Flush(ErrorLine& line)
{
    const char* next = line.bytes;
    while (line.used > 0) {
        const ssize_t wrote = ::write(STDERR_FILENO, next, line.used);
        // A failed or zero-byte write drops the rest of the buffer; used is still reset, so
        // reporting goes on.
        if (wrote <= 0)
            break;
        next += wrote;
        line.used -= static_cast<std::size_t>(wrote);
    }
    line.used = 0;
}

void Append(ErrorLine& line, char byte)
{
    if (line.used == sizeof line.bytes)
        Flush(line);
    line.bytes[line.used++] = byte;
}

}  // namespace

void Append(ErrorLine& line, std::string_view text)
{
    for (const char byte : text)
        Append(line, byte);
}

void AppendShown(ErrorLine& line, std::string_view text)
{
    constexpr char kHex[] = "0123456789abcdef";
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        // Bytes 0x80 and above pass through unchanged. A tab, 0x09, becomes the four bytes \x09.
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

}  // namespace binning
