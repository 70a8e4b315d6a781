// ConsoleScreenState.cpp -- the console screen's state and its writer.
#include "windows/console/ConsoleScreenState.h"

#include "windows/console/ConsoleCellWriter.h"

// Starts as an 80 x 25 zone, colours 15 on 0, cursor at 1,1 and shape 9, with no resize callback
// and a null writer that screenWriter later fills.
T_ConsoleScreen consoleScreen = {
    { 1, 1, 80, 25 }, false, false, false, 15, 0, 1, 1, 9, false, false, 0, nullptr, nullptr,
};

ConsoleCellWriter* consoleCellWriter()
{
    // Made on the first call and kept for the run, so every caller gets the same writer and its
    // handles.
    static ConsoleCellWriter writer;
    return &writer;
}

CellWriter* screenWriter()
{
    if (consoleScreen.writer == nullptr)
        consoleScreen.writer = consoleCellWriter();
    return consoleScreen.writer;
}

bool drawingOnConsole()
{
    // A plain pointer comparison, which also installs the console's writer if none was set.
    return screenWriter() == consoleCellWriter();
}

bool screenLive()
{
    return consoleScreen.opened || !drawingOnConsole();
}

CellWriter* useCellWriter(CellWriter* writer)
{
    CellWriter* former = screenWriter();
    // A null argument puts the console's writer back; the former writer is returned so a caller
    // can restore it after drawing through a test's writer.
    consoleScreen.writer = writer != nullptr ? writer : consoleCellWriter();
    return former;
}

void prepareScreen() {}

// openScreen registers restoreScreenAtExit itself.
void registerScreenExitFunction() {}

void setResizeCallback(ScreenResizeCallback callback)
{
    consoleScreen.resizeCallback = callback;
}

void setWideScreen(bool wide)
{
    consoleScreen.wide = wide;
}

bool isWideScreen()
{
    return consoleScreen.wide;
}

ZoneEcran getScreenZone()
{
    return consoleScreen.zone;
}

int screenCellBytes()
{
    return screenWriter()->cellBytes();
}

// Size changes arrive as console input records, read by onScreenResize.
void pollScreenResize() {}
void applyPendingResize() {}
