// ConsoleInputWait.cpp -- waiting for the console's input.
#include "host/ConsoleInputWait.h"

#include <windows.h>

void waitForConsoleInput()
{
    // Without a usable input handle, the call returns at once.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input != nullptr && input != INVALID_HANDLE_VALUE)
        WaitForSingleObject(input, INFINITE);
}

bool consoleInputIsTerminal()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so redirected input reads as no terminal.
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
}

bool waitForConsoleInputFor(int milliseconds)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        return false;
    // True only when the input is signalled; a timeout or a failure gives false.
    return WaitForSingleObject(input, (DWORD)milliseconds) == WAIT_OBJECT_0;
}
