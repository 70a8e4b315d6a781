// ConsoleScreen.cpp -- the console's modes and size: the screen buffer is
// made exactly as large as the screen and the window as large as the
// buffer, so the console is a fixed grid of cells.
#include <windows.h>

#include <cstdlib>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatString.h"
#include "foundation/Screen.h"
#include "tui/screen/CellWriter.h"
#include "windows/console/ConsoleCellWriter.h"
#include "windows/console/ConsoleMessages.h"
#include "windows/console/ConsoleScreenState.h"
#include "windows/devices/ServiceMessages.h"

namespace {

HANDLE outputHandle()
{
    return static_cast<HANDLE>(consoleCellWriter()->outputHandle());
}

HANDLE inputHandle()
{
    return static_cast<HANDLE>(consoleCellWriter()->inputHandle());
}

int clampTo(int value, int minimum, int maximum)
{
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

void recordSize(int columns, int lines)
{
    screenColumns = columns;
    screenLines = lines;
    consoleScreen.zone = ZoneEcran{ 1, 1, columns, lines };
}

// The largest window the console can show; a test's writer stands for a
// console of the screen's size.
COORD largestWindow()
{
    if (!drawingOnConsole()) {
        COORD size = { (SHORT)screenColumns, (SHORT)screenLines };
        return size;
    }
    return GetLargestConsoleWindowSize(outputHandle());
}

// The window to the new size, shrunk first where it is larger, then the
// buffer, then the window to the whole buffer.
bool resizeConsole(int columns, int lines, const CONSOLE_SCREEN_BUFFER_INFO& info)
{
    HANDLE output = outputHandle();
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns < width || lines < height) {
        SMALL_RECT window = { 0, 0, (SHORT)((columns < width ? columns : width) - 1),
                              (SHORT)((lines < height ? lines : height) - 1) };
        if (!SetConsoleWindowInfo(output, TRUE, &window))
            return false;
    }
    COORD buffer = { (SHORT)columns, (SHORT)lines };
    if (!SetConsoleScreenBufferSize(output, buffer))
        return false;
    SMALL_RECT window = { 0, 0, (SHORT)(columns - 1), (SHORT)(lines - 1) };
    return SetConsoleWindowInfo(output, TRUE, &window) != 0;
}

// Reads records until one gives a size of at least the minimum; the
// others are dropped. False when the input gives no more.
bool waitForLargeEnough(int* columns, int* lines, int minimumColumns, int minimumLines)
{
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputA(inputHandle(), &record, 1, &read) || read == 0)
            return false;
        if (record.EventType != WINDOW_BUFFER_SIZE_EVENT)
            continue;
        *columns = record.Event.WindowBufferSizeEvent.dwSize.X;
        *lines = record.Event.WindowBufferSizeEvent.dwSize.Y;
        if (*columns >= minimumColumns && *lines >= minimumLines)
            return true;
    }
}

// The too-small text on the last visible line until the console is large
// enough; the cells, cursor and colours under it are put back.
void warnUntilLargeEnough(int* columns, int* lines, int minimumColumns, int minimumLines)
{
    char text[100];
    formatString(text, sizeof(text), messageText(msgConsoleTooSmall), (unsigned)*columns, (unsigned)*lines,
                 (unsigned)minimumColumns, (unsigned)minimumLines);
    int savedForeground = consoleScreen.foreground;
    int savedBackground = consoleScreen.background;
    int savedColumn = consoleScreen.cursorColumn;
    int savedLine = consoleScreen.cursorLine;
    int messageLine = consoleScreen.zone.y2 < *lines ? consoleScreen.zone.y2 : *lines;
    int width = stringDisplayWidth(text) + 1;
    // Without room for the saved cells the text is still shown.
    void* saved = malloc((size_t)width * (size_t)screenCellBytes());
    if (saved != nullptr)
        saveScreenRect(1, messageLine, width, messageLine, saved);
    moveCursor(1, messageLine);
    setColours(15, 0);
    putText(text);
    waitForLargeEnough(columns, lines, minimumColumns, minimumLines);
    if (saved != nullptr) {
        restoreScreenRect(1, messageLine, width, messageLine, saved);
        free(saved);
    }
    moveCursor(savedColumn, savedLine);
    setColours(savedForeground, savedBackground);
}

void fillWithBlanks()
{
    for (int line = 1; line <= consoleScreen.zone.y2; ++line) {
        moveCursor(1, line);
        printScreen("%*s", consoleScreen.zone.x2, "");
    }
}

}  // namespace

void getTerminalSize(int* columns, int* lines)
{
    *columns = consoleScreen.zone.x2;
    *lines = consoleScreen.zone.y2;
    if (!drawingOnConsole())
        return;
    if (consoleCellWriter()->outputHandle() == INVALID_HANDLE_VALUE)
        consoleCellWriter()->takeHandles();
    COORD largest = GetLargestConsoleWindowSize(outputHandle());
    if (largest.X != 0 && largest.Y != 0) {
        *columns = largest.X;
        *lines = largest.Y;
    }
}

bool setScreenSize(int columns, int lines, bool noMinimum)
{
    if (noMinimum) {
        columns = clampTo(columns, 10, 4095);
        lines = clampTo(lines, 10, 4095);
    } else {
        columns = clampTo(columns, 80, 1024);
        lines = clampTo(lines, 25, 1024);
    }
    bool result = true;
    if (consoleScreen.opened && drawingOnConsole()) {
        result = false;
        COORD largest = GetLargestConsoleWindowSize(outputHandle());
        if (largest.X != 0 && largest.Y != 0) {
            if (columns > largest.X)
                columns = largest.X < 80 ? 80 : largest.X;
            if (lines > largest.Y)
                lines = largest.Y < 25 ? 25 : largest.Y;
            DWORD inputMode = 0;
            CONSOLE_SCREEN_BUFFER_INFO info;
            if (GetConsoleMode(inputHandle(), &inputMode) && GetConsoleScreenBufferInfo(outputHandle(), &info)) {
                // The change must not come back as a size record.
                SetConsoleMode(inputHandle(), inputMode & ~(DWORD)ENABLE_WINDOW_INPUT);
                result = resizeConsole(columns, lines, info);
                SetConsoleMode(inputHandle(), inputMode);
            }
        }
    }
    recordSize(columns, lines);
    return result;
}

int checkScreenSize(int columns, int lines)
{
    bool relayed = consoleScreen.followConsole && consoleScreen.resizeCallback != nullptr;
    int minimumColumns = relayed ? 80 : consoleScreen.zone.x2;
    int minimumLines = relayed ? 25 : consoleScreen.zone.y2;
    if (columns == 0 || lines == 0) {
        columns = minimumColumns;
        lines = minimumLines;
    } else if ((columns < minimumColumns || lines < minimumLines) && drawingOnConsole()) {
        warnUntilLargeEnough(&columns, &lines, minimumColumns, minimumLines);
    }
    if (relayed)
        return consoleScreen.resizeCallback(columns, lines);
    return 0;
}

// A size record at the head of the input is taken here, before any event
// is read.
void onScreenResize(int signal)
{
    (void)signal;
    if (!drawingOnConsole() || consoleCellWriter()->inputHandle() == INVALID_HANDLE_VALUE)
        return;
    INPUT_RECORD record;
    DWORD count = 0;
    if (!PeekConsoleInputA(inputHandle(), &record, 1, &count) || count == 0)
        return;
    if (record.EventType != WINDOW_BUFFER_SIZE_EVENT)
        return;
    ReadConsoleInputA(inputHandle(), &record, 1, &count);
    checkScreenSize(record.Event.WindowBufferSizeEvent.dwSize.X, record.Event.WindowBufferSizeEvent.dwSize.Y);
}

void openScreen(int mode)
{
    if (!consoleScreen.opened && drawingOnConsole()) {
        consoleScreen.opened = true;
        if (!consoleCellWriter()->takeHandles())
            fatalError(messageText(msgConsoleCannotInitialize), 0, 1);
        registerExitFunction(restoreScreenAtExit);
    }
    moveCursor(1, 1);
    COORD largest = largestWindow();

    int columns = clampTo(screenColumns, 1, 1024);
    int lines = clampTo(screenLines, 1, 1024);
    if (mode == 1 || mode == 2) {
        columns = 40;
        lines = 25;
    } else if (mode == 3 || mode == 4) {
        columns = 80;
        lines = 25;
    } else if (mode == 6) {
        columns = 80;
        lines = largest.Y >= 25 && largest.Y <= 49 ? largest.Y : 50;
    }
    if (mode >= 1 && mode <= 6)
        consoleScreen.followConsole = mode == 6;
    recordSize(columns, lines);

    if (largest.X < columns || largest.Y < lines)
        fatalError(messageText(msgConsoleSizeUnsupported), 0, 1);
    if (!setScreenSize(columns, lines, false))
        fatalError(messageText(msgConsoleCannotInitialize), 0, 1);

    setColours(consoleScreen.foreground, consoleScreen.background);
    fillWithBlanks();
    setAutoWrap(consoleScreen.autoWrap);
    moveCursor(1, 1);
}

// After a segmentation fault the heap is not trusted: nothing is allocated
// and the console keeps its size. A console that cannot show 80 x 25 (the
// fatal stop of openScreen runs this too) is not made so: its openScreen
// would stop the program again from within the exit functions.
void restoreScreenAtExit()
{
    static bool restoring = false;
    if (!consoleScreen.opened || restoring)
        return;
    restoring = true;
    setColours(7, 0);
    setCursorShape(9);
    COORD largest = largestWindow();
    if (!inSegmentationFault() && largest.X >= 80 && largest.Y >= 25) {
        void* block = malloc(80 * 25 * sizeof(CHAR_INFO));
        if (block != nullptr) {
            int width = consoleScreen.zone.x2 < 80 ? consoleScreen.zone.x2 : 80;
            int height = consoleScreen.zone.y2 < 25 ? consoleScreen.zone.y2 : 25;
            int bottom = consoleScreen.zone.y2;
            saveScreenRect(1, bottom - height + 1, width, bottom, block);
            openScreen(4);
            restoreScreenRect(1, 1, width, height, block);
            free(block);
            setColours(7, 0);
            setCursorShape(9);
        }
    }
    int bottom = consoleScreen.zone.y2;
    setAutoWrap(true);
    moveCursor(1, bottom);
    printScreen("\n");
    setAutoWrap(false);
    printScreen("%*s", consoleScreen.zone.x2, "");
    moveCursor(1, bottom);
    setAutoWrap(true);
    restoring = false;
}
