#pragma once

#include <string_view>

namespace readfilter {

// The whole run of readsift-macos; returns the exit status.
int RunReadsiftMacos(std::string_view program, int argc, char** argv);

}  // namespace readfilter
