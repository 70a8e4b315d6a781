// EndOfRun.h -- the two routines that close every run: the ordinary end,
// and the exit handler that tells how far an interrupted operation got.
#ifndef TARVELKIT_PROGRAM_RUN_END_OF_RUN_H
#define TARVELKIT_PROGRAM_RUN_END_OF_RUN_H

// Flushes every driver, rings, closes the interface, reboots when the
// options ask for it, and ends with status 0, 3 when success is false, or
// 1 when the flush failed.
[[noreturn]] void endProgram(bool success);

// On the exit-function stack: rings when a run stops with the interface
// open before its operation ended, prints on the console what the
// operation left behind, then deletes the options object.
void exitHandler();

#endif
