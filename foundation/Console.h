// Console.h -- the console writers all line-mode output goes through, and
// the reading of one console character.
#ifndef TARVELKIT_FOUNDATION_CONSOLE_H
#define TARVELKIT_FOUNDATION_CONSOLE_H

#include <cstdarg>
#include <cstddef>

// Formats with the program's engine and writes to standard output through
// printConsoleWide when utf8Output is set, else printConsoleBytes. Returns
// the characters written.
size_t printConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every produced character as one byte; flushes standard output.
size_t printConsoleBytes(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Every produced byte taken as an ISO-8859-1 character and written in the
// C library locale's multibyte encoding (UTF-8 in a UTF-8 locale, once the
// program has taken the locale from the environment); flushes standard
// output. Returns characters, not bytes.
size_t printConsoleWide(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// One character from standard input, 0..255, or -1. -1 means nothing there
// yet (a non-blocking input, an interrupted read), an input character that
// has no 8-bit form (0, above 255, an invalid sequence), or the end of
// input; consoleInputEnded() tells the last apart. With utf8Output set the
// input is read as multibyte characters of the locale.
int readChar();

// True once standard input has ended for good (end of file, or a read
// error other than "try again", such as a closed descriptor). From then on
// readChar gives -1 at once.
bool consoleInputEnded();

// Reads console characters up to and including a line feed; returns early
// when input has ended for good. Waits without spinning on a non-blocking
// input.
void waitForReturn();

// Console output and input in the locale's multibyte encoding; false at
// start.
extern bool utf8Output;

#endif
