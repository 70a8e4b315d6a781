// FormatString.h -- the program's own formatted-output engine: printf-style
// directives without floating point, into a buffer or any other output.
#ifndef TARVELKIT_FOUNDATION_FORMAT_STRING_H
#define TARVELKIT_FOUNDATION_FORMAT_STRING_H

#include <cstdarg>
#include <cstddef>

// Formats into buffer (size bytes); returns the length of the whole output
// without the NUL, whether or not it fitted. Output that does not fit is
// dropped and the last byte of the buffer holds the NUL. A null buffer only
// counts (size is then ignored); a size of 0 stores nothing.
// Text from disks, files or the user is only ever a "%s" argument.
size_t formatString(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
size_t formatStringV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Where the engine sends the characters it produces, one at a time and in
// order. The console writers are other outputs of the same engine.
class FormatOutput
{
public:
    virtual ~FormatOutput() {}
    virtual void put(unsigned char c) = 0;
};

// Runs the engine over format and sends every character to output; returns
// the number of characters produced. args is read through a copy.
size_t formatToOutput(FormatOutput& output, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

#endif
