#pragma once

#include <cstddef>
#include <sys/uio.h>

namespace readfilter {

// Writes every byte of `parts`, resuming after short writes and interrupts.
// Returns 0, or the errno of the failure; `written` counts what went out
// either way. `parts` is consumed.
int WriteAll(int descriptor, iovec* parts, int count, std::size_t& written);

}  // namespace readfilter
