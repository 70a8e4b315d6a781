// CrashHandlers.h -- what happens when the program dies on a signal or a
// pure-virtual call: clean-up through the exit functions, then a short
// report with the call tree when a support has been opened.
#ifndef TARVELKIT_FOUNDATION_CRASH_HANDLERS_H
#define TARVELKIT_FOUNDATION_CRASH_HANDLERS_H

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

// Prints the recorded call tree and waits for Return (or the end of input).
void afficherArbreAppel();

#endif
