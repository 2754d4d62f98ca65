#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The outcome of one run of a built program.
struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// A program started and not yet waited for.
struct StartedProgram {
    pid_t pid = -1;
    int outFd = -1;  // its standard output, unless that went to a file
    int errFd = -1;
};

// Every program started here may write files of this size at most: one that
// writes without end stops with EFBIG, before the disk is full.
inline constexpr long long kProgramFileSizeLimit = 256LL * 1024 * 1024;

// Starts `program` with `arguments` (argv[1] on), standard input from
// /dev/null, every signal unblocked and SIGXFSZ, SIGPIPE, SIGINT, SIGTERM,
// SIGHUP and SIGQUIT at their default actions, as from a shell, and files
// limited to kProgramFileSizeLimit.
// `stdoutPath`, when not empty, replaces the captured standard output with
// that file (e.g. /dev/full).
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& stdoutPath = "");

// Collects the standard output and standard error of `started` until it ends.
RunResult FinishProgram(const StartedProgram& started);

// StartProgram, then FinishProgram.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& stdoutPath = "");

// The full path of `tool` as the shell would find it on PATH; "" when it is
// not installed.
std::string FindOnPath(const std::string& tool);
