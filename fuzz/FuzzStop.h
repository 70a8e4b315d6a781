// FuzzStop.h -- fatal stops that return to the fuzz target. The program's
// answer to some bad input is a stop that ends the process (a stream's fatal
// callback, an option error with status 1); a fuzzer would take that for a
// failure. The stop runs the exit functions before it prints or exits, so a
// function put on that stack brings the stop back here instead: a clean stop
// counts as a handled input. Objects made inside the guarded call are left
// behind by such a stop; keep large ones (images) outside it.
#ifndef TARVELKIT_FUZZ_FUZZ_STOP_H
#define TARVELKIT_FUZZ_FUZZ_STOP_H

#include <cstddef>
#include <cstdint>

typedef void (*FuzzBody)(void* context);

// Runs body(context); true when it ended in a fatal stop.
bool runUntilStop(FuzzBody body, void* context);

// Stops counted since the process began (the replay prints them).
unsigned long fuzzStopCount();

// A stream's fatal-error callback that keeps the text, then stops as the
// program's default callback does; lastStopText gives the text back (empty
// when the last stop came another way).
void keepTextAndStop(const char* text, uint32_t code);
const char* lastStopText();

#endif
