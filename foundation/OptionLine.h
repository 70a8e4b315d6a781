// OptionLine.h -- splitting a loaded options text into key=value lines.
#ifndef TARVELKIT_FOUNDATION_OPTION_LINE_H
#define TARVELKIT_FOUNDATION_OPTION_LINE_H

#include <cstddef>

// Takes the next option line at *cursor (a writable text that the call
// cuts into lines in place) and returns the index of its key in keys (each
// key ends with its "="), or -1. Empty lines and lines beginning with ";"
// are skipped; CR, LF, CRLF and LFCR each end a line; *lineCounter counts
// every line taken. The value (everything after the key, %NAME% expanded
// from the environment, trailing blanks cut) goes to *value, owned by the
// caller. An unknown or disabled key or an unknown variable gives -1 with
// an owned message in *message (message may be null); the end of the text
// gives -1 with neither.
//
// budget, when given, is what the expanded values may still take in bytes:
// each value is charged to it, and one that would use it all gives
// kOptionLineTooLarge with no message, so that variables cannot make the
// text larger than its file could be.
int readOptionLine(char** cursor, unsigned* lineCounter, char** value, const char* const* keys,
                   int keyCount, char** message, const bool* enabled, size_t* budget = nullptr);

const int kOptionLineTooLarge = -2;

#endif
