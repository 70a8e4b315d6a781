// Console.h -- the console writers all line-mode output goes through, and
// the reading of one console character.
#ifndef TARVELKIT_FOUNDATION_CONSOLE_H
#define TARVELKIT_FOUNDATION_CONSOLE_H

#include <cstdarg>
#include <cstddef>

// Formats and writes to standard output; returns the characters written.
size_t printConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
size_t printConsoleBytes(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
size_t printConsoleWide(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// One character from standard input, 0..255, or -1 (nothing or no more).
int readChar();

// True once standard input has ended for good: waits for Return stop then.
bool consoleInputEnded();

// Reads console characters until a line feed or the end of input.
void waitForReturn();

extern bool utf8Output;

#endif
