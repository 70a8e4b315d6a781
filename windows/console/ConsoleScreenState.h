// ConsoleScreenState.h -- the one console screen's state, shared by the
// files of the console back end.
#ifndef TARVELKIT_WINDOWS_CONSOLE_CONSOLE_SCREEN_STATE_H
#define TARVELKIT_WINDOWS_CONSOLE_CONSOLE_SCREEN_STATE_H

#include <cstdint>

#include "tui/screen/ScreenBackEnd.h"

class ConsoleCellWriter;

struct T_ConsoleScreen
{
    ZoneEcran zone;              // {1, 1, screen columns, screen lines}
    bool opened;                 // the console is set up (once per run)
    bool followConsole;          // mode 6: the screen follows the console's size
    bool wide;
    int foreground;              // console colours 0-15
    int background;
    int cursorColumn;
    int cursorLine;
    int cursorShape;             // 0 hidden, else the height in percent
    bool autoWrap;
    bool symbolPending;
    uint32_t pendingSymbol;
    ScreenResizeCallback resizeCallback;
    CellWriter* writer;          // the console's, or a test's
};

extern T_ConsoleScreen consoleScreen;

// The console writer, made on first use.
ConsoleCellWriter* consoleCellWriter();
CellWriter* screenWriter();
// True when the console itself is drawn on (no test writer in place).
bool drawingOnConsole();
// Drawing is done: the console is open, or a test's writer is in place.
bool screenLive();

#endif
