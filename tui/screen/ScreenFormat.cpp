// ScreenFormat.cpp -- the text of one printScreen call.
#include "tui/screen/ScreenFormat.h"

#include "foundation/FormatString.h"

int formatScreenText(char* buffer, size_t size, const char* format, va_list arguments)
{
    int length = formatStringV(buffer, size, format, arguments);
    if (length <= 0)
        return 0;
    return length > (int)size - 1 ? (int)size - 1 : length;
}
