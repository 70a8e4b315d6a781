// LineConsole.cpp -- the terminal rings on its bell character and wraps a
// full line only when the next character comes.
#include "host/LineConsole.h"

#include <unistd.h>

#include "foundation/Console.h"

void ringConsoleBell()
{
    printConsole("%c", 7);
}

bool consoleWrapsFullLines()
{
    return false;
}

bool consoleOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}
