// PrintableText.cpp -- the screen width of a character in the console,
// which shows every byte of its code page in one cell.
#include "foundation/Screen.h"

int charDisplayWidth(unsigned char c)
{
    (void)c;
    return 1;
}
