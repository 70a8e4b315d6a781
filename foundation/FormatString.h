// FormatString.h -- the program's own formatted-output engine: printf-style
// directives without floating point, into a buffer or any other output.
#ifndef TARVELKIT_FOUNDATION_FORMAT_STRING_H
#define TARVELKIT_FOUNDATION_FORMAT_STRING_H

#include <cstdarg>
#include <cstddef>
#include <climits>
#include <cstdint>

// Formats into buffer (size bytes); returns the length of the whole output
// without the NUL, whether or not it fitted. Output that does not fit is
// dropped and the last byte of the buffer holds the NUL. A null buffer only
// counts (size is then ignored); a size of 0 stores nothing.
// Text from disks, files or the user is only ever a "%s" argument.
size_t formatString(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
size_t formatStringV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// The argument of a directive with one 'l' ("%lu", "%ld", "%lx"): the
// engine reads a machine word there, 32 bits in the 32-bit builds, so every
// value passed to one goes through formatWord at the call. A wider value
// given as it is would shift every later argument (a "%s" after it would
// read half a number). Values above the word are cut, as the directive says.
// Where long is the machine word the type is long itself, so the compiler's
// format check still sees the literal formats.
#if ULONG_MAX == UINTPTR_MAX
typedef unsigned long FormatWord;
typedef long FormatSignedWord;
#else
typedef uintptr_t FormatWord;
typedef intptr_t FormatSignedWord;
#endif

inline FormatWord formatWord(uint64_t value)
{
    return (FormatWord)value;
}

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
