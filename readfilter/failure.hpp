#pragma once

#include <string_view>

namespace readfilter {

// One line on standard error: "program: path: reason", the reason being the
// system's text for `errorNumber`.
void ReportFailure(std::string_view program, std::string_view path, int errorNumber);

// One line on standard error: "program: message".
void ReportMessage(std::string_view program, std::string_view message);

// The read filter's usage line: "usage: program INPUT ... OUTPUT".
void ReportUsage(std::string_view program);

}  // namespace readfilter
