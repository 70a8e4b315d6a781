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
