#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "entry.hpp"
#include "page_aligned.hpp"

namespace readfilter {

// The record's four lines, each followed by a newline, in place of what
// `bytes` held.
void FormatRecord(const Entry& entry, PageString& bytes);

// Appends `bytes` to the file at `path` (created when missing) with one write,
// so appends from other processes cannot land inside them, and closes the file
// again. Returns 0, or the errno of the first failure; bytes that went out only
// in part are taken back out of the file (see TakeBack). Ending signals are
// held from the open to the close, so one that came meanwhile ends the program
// before the caller can report a failure.
int AppendRecord(const std::string& path, std::string_view bytes);

// Cuts the `written` bytes that end at the descriptor's position off the file,
// but only while the file still ends there: what another writer appended after
// them stays, and so do they.
void TakeBack(int descriptor, std::size_t written);

}  // namespace readfilter
