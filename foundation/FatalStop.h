// FatalStop.h -- the stops that end the process with a message and a status.
#ifndef TARVELKIT_FOUNDATION_FATAL_STOP_H
#define TARVELKIT_FOUNDATION_FATAL_STOP_H

// Flags of fatalError.
enum {
    kFatalSystemError = 1,   // add the C library's text for errno
    kFatalCallTree = 2,      // print the call tree and wait
    kFatalPaged = 4          // page the text screen by screen
};

// Records the call tree, runs the exit functions (closing the interface),
// prints text (may be null) wrapped to the screen, waits for Return when a
// line was printed, then exits with status.
[[noreturn]] void fatalError(const char* text, unsigned flags, int status);

// Stop for a function that must never be reached; name is its signature.
[[noreturn]] void unexpectedCall(const char* name);

// Prints "-- Press Return to continue --" and reads until a line feed. When
// console input has ended nobody can answer: the wait ends and the line is
// ended here, as the echo of Return would have.
void promptAndWaitForReturn();

#endif
