// ScreenResize.cpp -- terminal size changes.
//
// The SIGWINCH handler only reads the new size and raises a flag: curses is
// not safe to call from a signal handler. The next applyPendingResize
// (every screen operation and every readEvent run it) takes the flag, runs
// the size check, which warns and waits while the terminal is below the
// minimum, and then gives curses the new size and repaints.
#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <curses.h>

#include "foundation/FormatString.h"
#include "foundation/Screen.h"
#include "host/TerminalSize.h"
#include "linux/screen/ScreenMessages.h"
#include "linux/screen/ScreenState.h"
#include "tui/screen/CellWriter.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// Takes what the handler left, with the signal blocked so that it cannot
// change the values between reading and clearing. False when nothing.
bool takeSignalledSize(int* columns, int* lines)
{
    sigset_t winch;
    sigset_t former;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &former);
    bool signalled = resizeSignalled != 0;
    *columns = signalledColumns;
    *lines = signalledLines;
    resizeSignalled = 0;
    sigprocmask(SIG_SETMASK, &former, nullptr);
    return signalled;
}

// Sleeps until a signal comes (SIGWINCH or any other).
void waitForSignal()
{
    sigset_t winch;
    sigset_t former;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &former);
    if (resizeSignalled == 0) {
        sigset_t waiting = former;
        sigdelset(&waiting, SIGWINCH);
        sigsuspend(&waiting);
    }
    resizeSignalled = 0;
    sigprocmask(SIG_SETMASK, &former, nullptr);
}

// Shows the too-small text on the message line and waits for a size of at
// least the minimum. Returns false when the size could no longer be read
// (or read 0); else the size reached is in *columns and *lines.
bool warnUntilLargeEnough(int* columns, int* lines, int minimumColumns, int minimumLines)
{
    char text[100];
    formatString(text, sizeof(text), messageText(msgTerminalTooSmall), (unsigned)*columns, (unsigned)*lines,
                 (unsigned)minimumColumns, (unsigned)minimumLines);
    CellWriter* writer = screenWriter();
    writer->pushAttributes();
    int savedForeground = screenState.foreground;
    int savedBackground = screenState.background;
    int savedColumn = screenState.cursorColumn;
    int savedLine = screenState.cursorLine;

    int messageLine = screenState.zone.y2 < *lines ? screenState.zone.y2 : *lines;
    int width = stringDisplayWidth(text) + 1;
    int x1 = screenState.zone.x1;
    // Without room for the saved cells the text is still shown.
    void* saved = malloc((size_t)width * (size_t)writer->cellBytes());
    if (saved != nullptr)
        saveScreenRect(x1, messageLine, x1 + width - 1, messageLine, saved);
    writer->moveTo(x1, messageLine);
    writer->setColours(kColourWhite + kColourBright, kColourBlack);
    putText(text);

    bool readable = true;
    for (;;) {
        waitForSignal();
        int nowColumns;
        int nowLines;
        if (!readTerminalSize(&nowColumns, &nowLines)) {
            readable = false;
            break;
        }
        if (nowColumns >= minimumColumns && nowLines >= minimumLines) {
            *columns = nowColumns;
            *lines = nowLines;
            break;
        }
    }

    if (saved != nullptr) {
        restoreScreenRect(x1, messageLine, x1 + width - 1, messageLine, saved);
        free(saved);
    }
    writer->moveTo(savedColumn, savedLine);
    screenState.cursorColumn = savedColumn;
    screenState.cursorLine = savedLine;
    screenState.foreground = savedForeground;
    screenState.background = savedBackground;
    writer->popAttributes();
    writer->refresh();
    return readable;
}

}  // namespace

// Async-signal-safe: reads the size and raises the flag, nothing more.
void onScreenResize(int signal)
{
    int savedErrno = errno;
    int columns = 0;
    int lines = 0;
    if (!readTerminalSize(&columns, &lines))
        columns = lines = 0;
    signalledColumns = columns;
    signalledLines = lines;
    resizeSignalled = 1;
    errno = savedErrno;
    (void)signal;
}

void pollScreenResize()
{
    if (screenLive())
        onScreenResize(SIGWINCH);
}

int checkScreenSize(int columns, int lines)
{
    bool relayed = screenState.followTerminal && screenState.resizeCallback != nullptr;
    int minimumColumns = relayed ? 80 : screenColumns;
    int minimumLines = relayed ? 24 : screenLines;
    bool known = columns != 0 && lines != 0;
    if (known && (columns < minimumColumns || lines < minimumLines))
        known = warnUntilLargeEnough(&columns, &lines, minimumColumns, minimumLines);
    if (!known) {
        columns = minimumColumns;
        lines = minimumLines;
    }
    screenState.fullWidth = screenColumns >= columns;
    if (relayed)
        return screenState.resizeCallback(columns, lines);
    return lines;
}

void applyPendingResize()
{
    int columns;
    int lines;
    if (!screenState.checkingSize && takeSignalledSize(&columns, &lines)) {
        screenState.checkingSize = true;
        screenState.resizePending = false;
        checkScreenSize(columns, lines);
        screenState.resizePending = true;
        screenState.checkingSize = false;
    }
    if (!screenState.resizePending)
        return;
    screenState.resizePending = false;
    if (!screenState.opened || screenWriter() != terminalCellWriter())
        return;
    if (!readTerminalSize(&columns, &lines)) {
        columns = screenColumns;
        lines = screenLines;
    }
    resize_term(lines, columns);
    clearok(stdscr, TRUE);
    refresh();
}
