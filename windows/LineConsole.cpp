// LineConsole.cpp -- the system's beep, 400 Hz for 100 ms; the console
// moves on as soon as a line fills its width.
#include "host/LineConsole.h"

#include <windows.h>

void ringConsoleBell()
{
    Beep(400, 100);
}

bool consoleWrapsFullLines()
{
    return true;
}

bool consoleOutputIsTerminal()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return output != nullptr && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode) != 0;
}
