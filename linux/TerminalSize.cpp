// TerminalSize.cpp -- the terminal's size with the TIOCGWINSZ request.
#include "host/TerminalSize.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool readTerminalSize(int* columns, int* lines)
{
    struct winsize size;
    // Standard output is asked first, then standard input. A reported size of zero columns or zero
    // rows counts as a failure.
    if ((ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 || ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0)
        && size.ws_col != 0 && size.ws_row != 0) {
        *columns = size.ws_col;
        *lines = size.ws_row;
        return true;
    }
    return false;
}
