// ScreenSizeStub.cpp -- terminal size from the kernel, screen size into the
// foundation's globals.
#include "tui/ScreenSizeStub.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "foundation/Screen.h"

namespace {

int clampTo(int value, int minimum, int maximum)
{
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

}  // namespace

void getTerminalSize(int* columns, int* lines)
{
    struct winsize size;
    // Standard output is asked first and standard input second, so a redirected output still finds
    // the terminal through input; a size with zero columns or rows counts as unknown and falls
    // back to the screen size.
    if ((ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 || ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0)
        && size.ws_col != 0 && size.ws_row != 0) {
        *columns = size.ws_col;
        *lines = size.ws_row;
        return;
    }
    *columns = screenColumns;
    *lines = screenLines;
}

// Example: 60 by 30 without noMinimum gives 80 by 30; with noMinimum it stays 60 by 30.
void setScreenSize(int columns, int lines, bool noMinimum)
{
    if (!noMinimum) {
        columns = clampTo(columns, 80, 1024);
        lines = clampTo(lines, 24, 1024);
    }
    screenColumns = clampTo(columns, 10, 223);
    screenLines = clampTo(lines, 10, 223);
}
