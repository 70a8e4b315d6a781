// ScreenSize.cpp -- terminal size from the system, screen size into the
// foundation's globals.
#include "tui/ScreenSize.h"

#include "foundation/Screen.h"
#include "host/TerminalSize.h"

namespace {

int clampTo(int value, int minimum, int maximum)
{
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

}  // namespace

void getTerminalSize(int* columns, int* lines)
{
    // When the system gives no size, the current screen size is returned instead, so callers
    // always receive two filled values.
    if (readTerminalSize(columns, lines))
        return;
    *columns = screenColumns;
    *lines = screenLines;
}

void setScreenSize(int columns, int lines, bool noMinimum)
{
    if (!noMinimum) {
        columns = clampTo(columns, 80, 1024);
        lines = clampTo(lines, 24, 1024);
    }
    // Example: 300 by 20 without noMinimum becomes 300 by 24 and then 223 by 24; with noMinimum, 5
    // lines become 10.
    screenColumns = clampTo(columns, 10, 223);
    screenLines = clampTo(lines, 10, 223);
}
