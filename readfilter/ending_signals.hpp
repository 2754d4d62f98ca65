#pragma once

#include <string>

namespace readfilter {

// Ctrl-C, kill, a closed terminal and Ctrl-\ end a run at once, except while
// records are written to a regular file: a signal that arrives then waits
// until that write, its take-back after a failure, and the close are done,
// and the run then ends by that signal, as a shell expects.

// Whether writes to `path` are worth holding signals for: it is a regular
// file, or nothing yet and so becomes one. A FIFO or a terminal may stall
// for as long as its reader likes, and Ctrl-C must not wait on that.
bool IsRegularFileOrAbsent(const std::string& path);

// Catches the four signals, but leaves one that was ignored (nohup, a
// background job) ignored. Without it, the hold below holds nothing.
void CatchEndingSignals();

// Signals caught between these two wait; ReleaseEndingSignals ends the
// program by the first of them, and otherwise returns.
void HoldEndingSignals();
void ReleaseEndingSignals();

}  // namespace readfilter
