// RunStops.h -- the ends of a run: the flush of every filesystem and the
// two stops that leave with an exit status.
#ifndef TARVELKIT_FOUNDATION_RUN_STOPS_H
#define TARVELKIT_FOUNDATION_RUN_STOPS_H

// Ends a log still open as an error, then writes back and releases every
// filesystem driver, showing each failure. Returns false when one failed.
bool flushDataToDisk();

// Ends the run with status (0 success, 1 error, 2 cancelled, 3 warning):
// end line in the log, flush, exit. Prints nothing and waits for nothing.
[[noreturn]] void stopWithStatus(int status);

// Ends the run with status 1 and an error text. flags are those of
// fatalError. An unattended run (quit mode 0) never waits in a dialog: the
// text is printed once the interface is closed.
[[noreturn]] void stopWithMessage(const char* text, unsigned flags);

#endif
