#pragma once

#include <string>

#include "entry.hpp"

namespace readfilter {

// Appends the record's four lines, each followed by a newline, to the file at
// `path` (created when missing) with one write, and closes it again. Returns 0,
// or the errno of the first failure; a record that could be written only in
// part is taken back out of the file.
int AppendRecord(const std::string& path, const Entry& entry);

}  // namespace readfilter
