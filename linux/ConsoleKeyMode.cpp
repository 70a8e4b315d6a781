// ConsoleKeyMode.cpp -- the console's key mode with termios(3) and the
// descriptor's O_NONBLOCK flag.
#include "host/ConsoleKeyMode.h"

#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Process-wide terminal state: what standard input was before the interface
// changed it, and whether each part was changed (and so must be restored).
struct termios savedAttributes;
int savedStatusFlags;
bool attributesChanged;
bool statusFlagsChanged;

}  // namespace

void enterConsoleKeyMode()
{
    attributesChanged = false;
    statusFlagsChanged = false;
    memset(&savedAttributes, 0, sizeof(savedAttributes));
    savedStatusFlags = 0;

    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedAttributes) == 0) {
        struct termios raw = savedAttributes;
        raw.c_iflag &= ~(tcflag_t)(ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_oflag |= OPOST | ONLCR;
        raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHOE);
        raw.c_cflag &= ~(tcflag_t)(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
            attributesChanged = true;
    }
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags != -1) {
        savedStatusFlags = flags;
        if (fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK) == 0)
            statusFlagsChanged = true;
    }
}

bool isConsoleKeyModeRaw()
{
    return attributesChanged;
}

void leaveConsoleKeyMode()
{
    if (statusFlagsChanged) {
        statusFlagsChanged = false;
        fcntl(STDIN_FILENO, F_SETFL, savedStatusFlags);
    }
    if (attributesChanged) {
        attributesChanged = false;
        // Keys typed and not read were meant for the program, not for the
        // shell that reads the terminal next.
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedAttributes);
    }
}

bool consoleKeysAreRecords()
{
    return false;
}

int readConsoleKeyRecord(bool)
{
    return kKeyNone;
}
