// Console.cpp -- console writers over the formatting engine, and console
// input that tells "nothing yet" from "no more".
#include "foundation/Console.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "foundation/FormatString.h"
#include "host/ConsoleInputWait.h"

bool utf8Output;

namespace {

// Set once a read found the end of input or failed for good.
bool inputEnded;
// Set when the last read found nothing yet on a non-blocking input.
bool inputWouldBlock;
// The part of a multibyte character read so far; it survives a read that
// finds nothing yet, so a character split across arrivals still decodes.
mbstate_t inputState;

class ByteConsole : public FormatOutput
{
public:
    void put(unsigned char c) override { putc(c, stdout); }
};

class WideConsole : public FormatOutput
{
public:
    // Asks the orientation once, without changing it.
    WideConsole() : byteOriented_(fwide(stdout, 0) < 0) {}

    void put(unsigned char c) override
    {
        if (!byteOriented_) {
            putwchar((wchar_t)c);
            return;
        }
        // Byte functions already wrote to standard output: convert here.
        char bytes[MB_LEN_MAX];
        (void)wctomb(nullptr, 0);   // resets the conversion state
        int n = wctomb(bytes, (wchar_t)c);
        if (n <= 0 || n > (int)MB_CUR_MAX)
            putc(c, stdout);
        else
            fwrite(bytes, 1, (size_t)n, stdout);
    }

private:
    bool byteOriented_;
};

// One byte of standard input, or -1 with the reason noted.
int readByte()
{
    inputWouldBlock = false;
    if (inputEnded)
        return -1;
    errno = 0;
    int c = getchar();
    if (c != EOF)
        return c;
    int error = errno;
    if (ferror(stdin) && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) {
        // Nothing lost: the next call reads again.
        clearerr(stdin);
        inputWouldBlock = error != EINTR;
        return -1;
    }
    inputEnded = true;
    return -1;
}

// One multibyte character of the locale as an 8-bit character, or -1.
// Decoding here rather than with the C library's wide input means an
// invalid byte is skipped once, instead of failing every later read.
int readMultibyteChar()
{
    for (;;) {
        bool started = !mbsinit(&inputState);
        int c = readByte();
        if (c < 0)
            return -1;
        char byte = (char)c;
        wchar_t wide;
        size_t result = mbrtowc(&wide, &byte, 1, &inputState);
        if (result == (size_t)-2)
            continue;
        if (result == (size_t)-1) {
            memset(&inputState, 0, sizeof(inputState));
            // A byte that broke a started character may begin the next one.
            if (started)
                ungetc(c, stdin);
            return -1;
        }
        return wide >= 1 && wide <= 255 ? (int)wide : -1;
    }
}

}  // namespace

size_t printConsoleBytes(const char* format, va_list args)
{
    ByteConsole console;
    size_t count = formatToOutput(console, format, args);
    fflush(stdout);
    return count;
}

size_t printConsoleWide(const char* format, va_list args)
{
    WideConsole console;
    size_t count = formatToOutput(console, format, args);
    fflush(stdout);
    return count;
}

size_t printConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t count = utf8Output ? printConsoleWide(format, args) : printConsoleBytes(format, args);
    va_end(args);
    return count;
}

int readChar()
{
    return utf8Output ? readMultibyteChar() : readByte();
}

bool consoleInputEnded()
{
    return inputEnded;
}

void waitForReturn()
{
    for (;;) {
        int c = readChar();
        if (c == '\n' || (c < 0 && inputEnded))
            return;
        if (c < 0 && inputWouldBlock)
            waitForConsoleInput();
    }
}
