// ScreenState.h -- the one screen's state, shared by the files of the
// terminal back end.
#ifndef TARVELKIT_LINUX_SCREEN_SCREEN_STATE_H
#define TARVELKIT_LINUX_SCREEN_SCREEN_STATE_H

#include <csignal>
#include <cstdint>

#include "tui/screen/ScreenBackEnd.h"

struct T_ScreenState
{
    ZoneEcran zone;              // {1, 1, screen columns, screen lines}
    bool opened;                 // the terminal is set up (once per run)
    bool followTerminal;         // mode 6: the screen takes the terminal's size
    bool wide;
    bool fullWidth;              // the screen's last column is the terminal's
    bool coloursUsed;
    int cursorColumn;
    int cursorLine;
    int cursorShape;
    int foreground;              // 0-15
    int background;              // 0-7
    bool autoWrap;
    bool resizePending;          // curses must take the terminal's new size
    bool checkingSize;           // re-entry guard of the size check
    ScreenResizeCallback resizeCallback;
    bool symbolPending;
    uint32_t pendingSymbol;
    CellWriter* writer;          // the terminal's, or a test's
};

extern T_ScreenState screenState;

// What the SIGWINCH handler leaves for the next screen operation: the size
// it read and a flag. Only these are touched inside the handler.
extern volatile sig_atomic_t resizeSignalled;
extern volatile sig_atomic_t signalledColumns;
extern volatile sig_atomic_t signalledLines;

CellWriter* screenWriter();
// Drawing is done: the terminal is open, or a test's writer is in place.
bool screenLive();
// Makes onScreenResize the SIGWINCH handler (again: gpm's opening puts
// back the default one).
void installResizeHandler();
// Writes count blanks at the writer's cursor, in the current colours.
void writeBlanks(int count);
// The printable form curses gives an 8-bit character, into out (16
// bytes); false when it has none.
bool printableForm(unsigned char c, char* out);
// The terminal writer, made on first use.
CellWriter* terminalCellWriter();

#endif
