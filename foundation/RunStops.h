// RunStops.h -- the ends of a run: the flush of every filesystem and the
// two stops that leave with an exit status.
#ifndef TARVELKIT_FOUNDATION_RUN_STOPS_H
#define TARVELKIT_FOUNDATION_RUN_STOPS_H

// Ends a log still open as an error, then writes back and releases every
// filesystem driver, showing each failure. Returns false when one failed.
bool flushDataToDisk();

// A function flushDataToDisk runs before anything is written back, while
// every filesystem is still mounted: there a stopped run takes away what
// it must not leave behind (files it made and never wrote). Each is added
// once; at most kFlushPreparationCount.
typedef void (*FlushPreparation)();
const unsigned kFlushPreparationCount = 4;
void addFlushPreparation(FlushPreparation function);

// A write, flush or close of something the run wrote failed after its
// operation had ended (the close of a device or a raw file, shown by the
// caller): the data may not be on the medium, so the next
// flushDataToDisk answers false and the run ends as an error.
void noteLateWriteFailure();

// Ends the run with status (0 success, 1 error, 2 cancelled, 3 warning):
// end line in the log, flush, exit. Prints nothing and waits for nothing.
[[noreturn]] void stopWithStatus(int status);

// Ends the run with status 1 and an error text. flags are those of
// fatalError. An unattended run (quit mode 0) never waits in a dialog: the
// text is printed once the interface is closed.
[[noreturn]] void stopWithMessage(const char* text, unsigned flags);

#endif
