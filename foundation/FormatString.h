// FormatString.h -- the program's own formatted-output engine.
#ifndef TARVELKIT_FOUNDATION_FORMAT_STRING_H
#define TARVELKIT_FOUNDATION_FORMAT_STRING_H

#include <cstdarg>
#include <cstddef>

// Formats into buffer (size bytes); returns the length of the whole output
// without the NUL, whether or not it fitted. A null buffer only counts.
// Text from disks, files or the user is only ever a "%s" argument.
size_t formatString(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
size_t formatStringV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

#endif
