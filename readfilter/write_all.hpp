#pragma once

#include <cstddef>

namespace readfilter {

// Writes all `size` bytes, resuming after short writes and interrupts.
// Returns 0, or the errno of the failure; `written` counts what went out
// either way.
int WriteAll(int descriptor, const char* bytes, std::size_t size, std::size_t& written);

}  // namespace readfilter
