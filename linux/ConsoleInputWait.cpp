// ConsoleInputWait.cpp -- the console wait with poll(2) on descriptor 0.
#include "host/ConsoleInputWait.h"

#include <poll.h>
#include <unistd.h>

// The wait has no timeout and its result is ignored, so a signal that interrupts poll also ends
// it.
void waitForConsoleInput()
{
    struct pollfd input;
    input.fd = STDIN_FILENO;
    input.events = POLLIN;
    input.revents = 0;
    poll(&input, 1, -1);
}

bool consoleInputIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool waitForConsoleInputFor(int milliseconds)
{
    struct pollfd input;
    input.fd = STDIN_FILENO;
    input.events = POLLIN;
    input.revents = 0;
    // A timeout, an error or a zero wait gives false; a negative value waits without limit.
    return poll(&input, 1, milliseconds) > 0;
}
