#pragma once

namespace readfilter {

// Ctrl-C, kill, a closed terminal and Ctrl-\ end a run at once, except while
// records are written to a regular file: a signal that arrives then waits
// until that write, its take-back after a failure, and the close are done,
// and the run then ends by that signal, as a shell expects. Of two such
// signals, the first decides how the run ends.

// Catches the four signals, but leaves one that was ignored (nohup, a
// background job) ignored. Without it, the hold below holds nothing.
void CatchEndingSignals();

// From here until ReleaseEndingSignals, a caught signal waits while
// `descriptor`, already open, is a regular file. A FIFO or a terminal may
// stall for as long as its reader likes, and Ctrl-C must not wait on that;
// nor on an open, which waits for a FIFO's reader.
void HoldEndingSignals(int descriptor);

// Ends the program by the first signal that waited, and otherwise returns.
void ReleaseEndingSignals();

}  // namespace readfilter
