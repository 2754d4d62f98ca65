#pragma once

#include <string_view>

namespace readfilter {

// Each writes one line on standard error without allocating, so that running
// out of memory can still be reported. Bytes of `path` below 0x20 and 0x7f are
// shown escaped (\x0a), so a path cannot break the line.

// "program: path: reason", the reason being the system's text for `errorNumber`.
void ReportFailure(std::string_view program, std::string_view path, int errorNumber);

// "program: path: reason".
void ReportFailure(std::string_view program, std::string_view path, std::string_view reason);

// The read filter's usage line: "usage: program INPUT ... OUTPUT".
void ReportUsage(std::string_view program);

}  // namespace readfilter
