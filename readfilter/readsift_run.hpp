#pragma once

#include <string_view>

#include "whole_number.hpp"

namespace readfilter {

// The whole run of readsift; returns the exit status. The two builds differ
// only in `program` and `overflow`.
int RunReadsift(std::string_view program, Overflow overflow, int argc, char** argv);

}  // namespace readfilter
