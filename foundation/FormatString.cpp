// FormatString.cpp -- the formatted-output engine.
#include "foundation/FormatString.h"

#include <cstdio>

size_t formatStringV(char* buffer, size_t size, const char* format, va_list args)
{
    int n = vsnprintf(buffer, buffer == nullptr ? 0 : size, format, args);
    return n < 0 ? 0 : (size_t)n;
}

size_t formatString(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = formatStringV(buffer, size, format, args);
    va_end(args);
    return n;
}
