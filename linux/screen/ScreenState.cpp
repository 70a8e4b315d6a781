// ScreenState.cpp -- the screen's state and the size operations that only
// touch it.
#include "linux/screen/ScreenState.h"

#include "foundation/Screen.h"
#include "host/TerminalSize.h"
#include "linux/screen/CursesCellWriter.h"

T_ScreenState screenState = {
    { 1, 1, 80, 24 }, false, false, false, true, false, 1, 1, 1, 7, 0, true,
    false, false, nullptr, false, 0, nullptr,
};

volatile sig_atomic_t resizeSignalled = 0;
volatile sig_atomic_t signalledColumns = 0;
volatile sig_atomic_t signalledLines = 0;

CellWriter* terminalCellWriter()
{
    // Function-local static, so every call returns the same address; screenLive and useCellWriter
    // compare against it.
    static CursesCellWriter writer;
    return &writer;
}

CellWriter* screenWriter()
{
    // A null writer field falls back to the terminal writer here, so callers never get null.
    if (screenState.writer == nullptr)
        screenState.writer = terminalCellWriter();
    return screenState.writer;
}

bool screenLive()
{
    // A test's writer counts as live even before the terminal is opened, because its address
    // differs from the terminal writer's.
    return screenState.opened || screenWriter() != terminalCellWriter();
}

CellWriter* useCellWriter(CellWriter* writer)
{
    // Taken through screenWriter, so the returned former writer is never null and can be passed
    // back later to restore it; passing null restores the terminal writer.
    CellWriter* former = screenWriter();
    screenState.writer = writer != nullptr ? writer : terminalCellWriter();
    return former;
}

void prepareScreen() {}

// openScreen registers restoreScreenAtExit itself.
void registerScreenExitFunction() {}

void setResizeCallback(ScreenResizeCallback callback)
{
    screenState.resizeCallback = callback;
}

void setWideScreen(bool wide)
{
    screenState.wide = wide;
}

bool isWideScreen()
{
    return screenState.wide;
}

ZoneEcran getScreenZone()
{
    return screenState.zone;
}

int screenCellBytes()
{
    return screenWriter()->cellBytes();
}

void getTerminalSize(int* columns, int* lines)
{
    // When the terminal cannot report its size, the screen's own size is returned instead.
    if (readTerminalSize(columns, lines))
        return;
    *columns = screenColumns;
    *lines = screenLines;
}

static int clampTo(int value, int minimum, int maximum)
{
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

bool setScreenSize(int columns, int lines, bool noMinimum)
{
    // Without noMinimum the size is first raised to at least 80x24 (at most 1024); every path is
    // then held to 10..223. E.g. 300x5 gives 223x24, or 223x10 with noMinimum.
    if (!noMinimum) {
        columns = clampTo(columns, 80, 1024);
        lines = clampTo(lines, 24, 1024);
    }
    screenColumns = clampTo(columns, 10, 223);
    screenLines = clampTo(lines, 10, 223);
    screenState.zone = ZoneEcran{ 1, 1, screenColumns, screenLines };
    return true;
}
