// FormatAllocated.cpp -- formatting into a new buffer.
#include "foundation/FormatAllocated.h"

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"

// Two passes: the first, with a null buffer, only counts the output on its own copy of the list.
// The second writes into exactly length + 1 bytes, the extra byte holding the NUL.
char* formatAllocatedV(const char* format, va_list args)
{
    va_list counting;
    va_copy(counting, args);
    size_t length = formatStringV(nullptr, 0, format, counting);
    va_end(counting);
    char* text = (char*)allocMemory(length + 1);
    formatStringV(text, length + 1, format, args);
    return text;
}

char* formatAllocated(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* text = formatAllocatedV(format, args);
    va_end(args);
    return text;
}
