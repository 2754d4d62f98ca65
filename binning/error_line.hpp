#pragma once

#include <cstddef>
#include <string_view>

namespace binning {

// One line for standard error, built in a fixed buffer so that reporting
// cannot itself run out of memory. A line up to the buffer's size goes out in
// one write and cannot interleave with another process's output; a longer one
// goes out in several, still as one line.
struct ErrorLine {
    char bytes[4096];
    std::size_t used = 0;
};

void Append(ErrorLine& line, std::string_view text);

// `text` with its bytes below 0x20 and 0x7f escaped (\x0d), so that a path or
// a field cannot break the line.
void AppendShown(ErrorLine& line, std::string_view text);

// Ends the line with a newline and writes what is left of it.
void Finish(ErrorLine& line);

}  // namespace binning
