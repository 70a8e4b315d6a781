// CrashHandlers.h -- what happens when the program dies on a signal or a
// pure-virtual call: clean-up through the exit functions, then a short
// report with the call tree when a support has been opened.
#ifndef TARVELKIT_FOUNDATION_CRASH_HANDLERS_H
#define TARVELKIT_FOUNDATION_CRASH_HANDLERS_H

#include <cstddef>
#include <cstdint>

#include "foundation/CallTreeRing.h"

// Called once by main at start-up: sets the ring base, catches the crash
// signals (one the parent made us ignore stays ignored), registers
// runExitFunctions with atexit and allocates the crash reserve.
void installCrashHandlers();

// The handler of the caught signals; never returns (status 255).
void traitementSignal(int signalNumber);

// Handler of a call of a pure virtual operation; reports whatever the report
// flag says, then exits with 255.
extern "C" void __cxa_pure_virtual();

// Prints the recorded call tree, with the main thread's position when
// another thread reports, and waits for Return (or the end of input).
void afficherArbreAppel();

// The report body. Without a buffer: the header line, "Call tree:", the
// entries four to a line on the console, then the wait for Return; returns
// 0. With one: only the entries, four to a line ended by "\r\n", each cut
// to 19 characters, all within size bytes with the NUL; returns the bytes
// written, 0 when no call tree was recorded. extra (unless
// kNoThreadPosition) is shown first; with a full snapshot the oldest entry
// makes room for it.
size_t formatCallTree(uintptr_t extra, char* buffer, size_t size);

#endif
