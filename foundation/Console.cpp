// Console.cpp -- console writers and console input.
#include "foundation/Console.h"

#include <cstdio>

bool utf8Output;
static bool inputEnded;

size_t printConsoleBytes(const char* format, va_list args)
{
    int n = vprintf(format, args);
    fflush(stdout);
    return n < 0 ? 0 : (size_t)n;
}

size_t printConsoleWide(const char* format, va_list args)
{
    return printConsoleBytes(format, args);
}

size_t printConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = utf8Output ? printConsoleWide(format, args) : printConsoleBytes(format, args);
    va_end(args);
    return n;
}

int readChar()
{
    int c = getchar();
    if (c == EOF)
        inputEnded = true;
    return c == EOF ? -1 : c;
}

bool consoleInputEnded()
{
    return inputEnded;
}

void waitForReturn()
{
    for (;;) {
        int c = readChar();
        if (c == '\n' || (c < 0 && consoleInputEnded()))
            return;
    }
}
