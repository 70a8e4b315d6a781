// ScreenCursor.cpp -- colours, cursor, auto-wrap and the bell.
#include "linux/screen/ScreenState.h"
#include "tui/screen/CellWriter.h"
#include "tui/screen/ScreenConstants.h"

// Colours are always stored in screenState, but the writer gets them only while the screen is
// live.
static void applyColours()
{
    if (screenLive())
        screenWriter()->setColours(screenState.foreground, screenState.background);
}

void setForegroundColour(int colour)
{
    screenState.foreground = colour;
    applyColours();
}

void setBackgroundColour(int colour)
{
    screenState.background = colour;
    applyColours();
}

void setColours(int foreground, int background)
{
    screenState.foreground = foreground;
    screenState.background = background;
    applyColours();
}

// Drawing with a hidden cursor costs no refresh per move; a visible one is
// always shown where it was put.
void moveCursor(int column, int line)
{
    // Any pending resize is applied first, so the move lands on the terminal as curses now sizes
    // it.
    applyPendingResize();
    CellWriter* writer = screenWriter();
    if (screenLive()) {
        writer->moveTo(column, line);
        if (screenState.cursorShape != kCursorHidden)
            writer->refresh();
    }
    // The position is recorded even when the screen is not live, so getCursorPosition reports the
    // last requested place.
    screenState.cursorColumn = column;
    screenState.cursorLine = line;
}

void getCursorPosition(int* column, int* line)
{
    *column = screenState.cursorColumn;
    *line = screenState.cursorLine;
}

int setCursorShape(int shape)
{
    screenState.cursorShape = shape;
    // When the writer refuses the very visible shape, it falls back to the normal one and records
    // that, so the return value tells the caller which shape it got.
    if (screenLive() && !screenWriter()->setCursorShape(shape) && shape == kCursorVeryVisible) {
        screenWriter()->setCursorShape(kCursorNormal);
        screenState.cursorShape = kCursorNormal;
    }
    return screenState.cursorShape;
}

int getCursorShape()
{
    return screenState.cursorShape;
}

void setAutoWrap(bool on)
{
    screenState.autoWrap = on;
    // Auto-wrap maps onto the writer's scrolling permission.
    if (screenLive())
        screenWriter()->allowScrolling(on);
}

void terminalBeep()
{
    if (screenLive())
        screenWriter()->beep();
}
