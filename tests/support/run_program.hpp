#pragma once

#include <string>
#include <vector>

// The outcome of one run of a built program.
struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (argv[1] on), standard input from /dev/null,
// every signal unblocked and SIGXFSZ and SIGPIPE at their default actions, as
// from a shell, and collects its standard output and standard error. `stdoutPath`, when not
// empty, replaces the captured standard output with that file (e.g. /dev/full).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& stdoutPath = "");
