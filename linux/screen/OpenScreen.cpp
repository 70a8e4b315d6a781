// OpenScreen.cpp -- setting up the terminal for an interface mode, and
// giving it back at exit.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatString.h"
#include "foundation/Screen.h"
#include "host/TerminalSize.h"
#include "linux/screen/KeyDecoding.h"
#include "linux/screen/ScreenMessages.h"
#include "linux/screen/ScreenState.h"
#include "linux/screen/XtermEntry.h"
#include "tui/screen/CellWriter.h"
#include "tui/screen/EscapeSequenceEnd.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// Descriptions of modified keys (xterm's) make curses turn these sequences
// into key codes of its own that no widget knows; left alone, they reach
// the program's table, which gives the keys and modifiers widgets use.
void leaveTableSequencesUndecoded()
{
    for (int i = 0; i < escapeSequenceCount(); ++i) {
        char text[7];
        escapeSequenceText(i, text);
        int code = key_defined(text);
        if (code > 0)
            keyok(code, FALSE);
    }
}

// At most what curses can take back; later keys stay in the terminal and
// follow these.
const int kTypeAheadKept = 128;

// The longest escape sequence curses knows as one key.
const int kLongestKeySequence = 8;

// The cursor keys as a terminal sends them before curses asks for its
// keypad mode: ESC [ and a letter, which the keypad descriptions lack.
const struct {
    unsigned char letter;
    int key;
} kNormalModeKeys[] = {
    { 'A', KEY_UP }, { 'B', KEY_DOWN }, { 'C', KEY_RIGHT }, { 'D', KEY_LEFT }, { 'H', KEY_HOME }, { 'F', KEY_END },
};

// The curses key of the escape sequence at keys[i] and its length, or 0.
// Keys given back reach the reader as they are, so curses' own decoding
// is done here; sequences left to the program's table stay bytes.
int typedKeyAt(const unsigned char* keys, ssize_t count, ssize_t i, int* length)
{
    if (keys[i] != 27)
        return 0;
    for (int n = kLongestKeySequence; n >= 2; --n) {
        if (i + n > count)
            continue;
        char text[kLongestKeySequence + 1];
        memcpy(text, keys + i, (size_t)n);
        text[n] = '\0';
        if (strlen(text) != (size_t)n)
            continue;
        int key = key_defined(text);
        if (key > 0) {
            *length = n;
            return key;
        }
    }
    if (i + 2 < count && keys[i + 1] == '[') {
        for (const auto& entry : kNormalModeKeys) {
            if (keys[i + 2] == entry.letter) {
                *length = 3;
                return entry.key;
            }
        }
    }
    return 0;
}

// True when the terminal's mode before curses turned Return into a line
// feed as keys came in.
bool returnArrivesAsLineFeed()
{
    struct termios former;
    return isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &former) == 0 &&
           (former.c_iflag & ICRNL) != 0 && (former.c_iflag & IGNCR) == 0;
}

// Keys typed before the program's mode was set came through the terminal's
// former mode: Return as a line feed when that mode mapped it, the cursor
// keys in their normal-mode form. They are read now and given back to
// curses, in order and as the keys they were, for the first window.
void giveBackTypeAhead(bool returnTranslated)
{
    int pending = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending <= 0)
        return;
    unsigned char keys[kTypeAheadKept];
    ssize_t count = read(STDIN_FILENO, keys, pending < kTypeAheadKept ? (size_t)pending : sizeof(keys));
    int given[kTypeAheadKept];
    size_t keyCount = 0;
    for (ssize_t i = 0; i < count; ++i) {
        int length = 1;
        int key = typedKeyAt(keys, count, i, &length);
        if (key == 0)
            key = keys[i] == '\n' && returnTranslated ? '\r' : keys[i];
        given[keyCount++] = key;
        i += length - 1;
    }
    // curses hands out the last key given back first.
    while (keyCount > 0)
        ungetch(given[--keyCount]);
}

void setUpTerminalOnce()
{
    preferDragReportingXterm();
    bool returnTranslated = returnArrivesAsLineFeed();
    initscr();
    screenState.opened = true;
    registerExitFunction(restoreScreenAtExit);
    raw();
    nodelay(stdscr, TRUE);
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Curses waits this long behind an Escape for the rest of a sequence;
    // its default of a second made a lone Escape slow to act.
    set_escdelay(kEscapeDelayMilliseconds);
    idcok(stdscr, FALSE);
    leaveTableSequencesUndecoded();
    screenState.symbolPending = false;
    giveBackTypeAhead(returnTranslated);
}

void startColours()
{
    if (!has_colors() || start_color() != OK || COLORS < 8 || COLOR_PAIRS < 64)
        fatalError(messageText(msgTerminalNeedsColours), 0, 1);
    for (short pair = 1; pair < 64; ++pair)
        init_pair(pair, pair % 8, pair / 8);
    assume_default_colors(kColourWhite, kColourBlack);
}

// The minimum of mode 6: the terminal's size, at least 80 columns, 24
// lines below 25; 80 x 50 when the terminal tells nothing.
void followTerminalMinimum(int terminalColumns, int terminalLines, int* columns, int* lines)
{
    *columns = 80;
    *lines = 50;
    if (terminalColumns == 0)
        return;
    if (terminalLines < 25) {
        *lines = 24;
        if (terminalLines == 0)
            return;
    } else {
        *lines = terminalLines;
    }
    *columns = terminalColumns > 79 ? terminalColumns : 80;
}

// A test's writer stands for a terminal already set up, of the screen's
// current size; else the size the terminal reports.
bool currentTerminalSize(bool testWriter, int* columns, int* lines)
{
    if (!testWriter)
        return readTerminalSize(columns, lines);
    *columns = screenColumns;
    *lines = screenLines;
    return true;
}

}  // namespace

void installResizeHandler()
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = onScreenResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

void openScreen(int mode)
{
    bool testWriter = screenWriter() != terminalCellWriter();
    if (!screenState.opened && !testWriter)
        setUpTerminalOnce();
    moveCursor(1, 1);
    int terminalColumns = 0;
    int terminalLines = 0;
    if (!currentTerminalSize(testWriter, &terminalColumns, &terminalLines))
        terminalColumns = terminalLines = 0;

    int columns = screenColumns;
    int lines = screenLines;
    bool colours = mode == 2 || mode == 4 || mode == 6;
    if (mode >= 1 && mode <= 4) {
        columns = mode <= 2 ? 40 : 80;
        lines = 25;
    }
    if (mode >= 1 && mode <= 6)
        screenState.followTerminal = mode == 6;
    if (mode == 6)
        followTerminalMinimum(terminalColumns, terminalLines, &columns, &lines);
    // A 24-line terminal serves the 25-line modes.
    if (terminalLines > 23 && terminalLines < lines && lines == 25)
        lines = terminalLines;
    columns = columns > 1024 ? 1024 : columns;
    lines = lines > 1024 ? 1024 : lines;
    screenColumns = columns;
    screenLines = lines;
    screenState.zone = ZoneEcran{ 1, 1, columns, lines };

    screenState.coloursUsed = colours;
    if (colours && !testWriter)
        startColours();

    if (!currentTerminalSize(testWriter, &terminalColumns, &terminalLines)) {
        terminalColumns = columns;
        terminalLines = lines;
    }
    if (terminalColumns < columns || terminalLines < lines) {
        char text[128];
        formatString(text, sizeof(text), messageText(msgTerminalTooSmall), (unsigned)terminalColumns,
                     (unsigned)terminalLines, (unsigned)columns, (unsigned)lines);
        fatalError(text, 0, 1);
    }
    screenState.fullWidth = columns >= terminalColumns;

    if (!testWriter)
        installResizeHandler();
    if (colours)
        setColours(screenState.foreground, screenState.background);
    applyPendingResize();
    clearScreen();
    setAutoWrap(screenState.autoWrap);
    setCursorShape(screenState.cursorShape);
    moveCursor(1, 1);
}

void restoreScreenAtExit()
{
    if (!screenState.opened)
        return;
    setColours(kColourWhite, kColourBlack);
    setCursorShape(kCursorNormal);
    setAutoWrap(true);
    moveCursor(1, screenLines);
    printScreen("\n");
    setAutoWrap(false);
    moveCursor(1, screenLines);
    writeBlanks(screenColumns);
    screenWriter()->refresh();
    moveCursor(1, screenLines);
    setAutoWrap(true);
    // Keys typed after the last read are not meant for the shell that
    // reads the terminal next.
    flushinp();
    endwin();
    screenState.opened = false;
}
