// DisplayWidth.cpp -- screen cells taken by a text, from the back end's
// width of each character.
#include "tui/screen/ScreenBackEnd.h"

int stringDisplayWidth(const char* text)
{
    int width = 0;
    if (text != nullptr)
        for (const char* p = text; *p != '\0'; ++p)
            width += charDisplayWidth((unsigned char)*p);
    return width;
}

int stringDisplayWidthN(const char* text, size_t count)
{
    int width = 0;
    if (text != nullptr)
        for (size_t i = 0; i < count && text[i] != '\0'; ++i)
            width += charDisplayWidth((unsigned char)text[i]);
    return width;
}
