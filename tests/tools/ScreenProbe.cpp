// ScreenProbe.cpp -- a test program that opens the screen in a given mode
// and shows what it got: the screen's size, the terminal description, and
// every decoded input event. "q" ends it with status 0.
//
//     screen_probe MODE [wide]
#include <cstdlib>
#include <cstring>

#include "foundation/CrashHandlers.h"
#include "foundation/Screen.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"

namespace {

int resizes = 0;

void showLine(int line, const char* format, int a, int b, int c, int d)
{
    moveCursor(1, line);
    printScreen("%-60s", "");
    moveCursor(1, line);
    printScreen(format, a, b, c, d);
}

void showFrame()
{
    moveCursor(1, 1);
    printScreen("probe screen %dx%d term %s", screenColumns, screenLines, getenv("TERM"));
    moveCursor(1, screenLines);
    printScreen("last line %d", screenLines);
    moveCursor(screenColumns - 8, screenLines);
    printScreen("right end");
}

int onResize(int columns, int lines)
{
    ++resizes;
    setScreenSize(columns, lines, false);
    clearScreen();
    showFrame();
    showLine(2, "resized %dx%d (%d)", columns, lines, resizes, 0);
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    installCrashHandlers();
    int mode = argc > 1 ? atoi(argv[1]) : 4;
    bool wide = argc > 2 && strcmp(argv[2], "wide") == 0;
    setWideScreen(wide);
    setColours(kColourWhite, kColourBlack);
    openScreen(mode);
    setAutoWrap(false);
    setCursorShape(kCursorHidden);
    showFrame();
    initInput(true, true, wide, onResize);
    showLine(2, "mouse %d", isMouseAvailable() ? 1 : 0, 0, 0, 0);

    for (int count = 1;; ++count) {
        Evenement event;
        waitEvent(&event);
        if (event.getKey() == 'q')
            return 0;
        if (event.kind == Evenement::kMouse) {
            int column;
            int line;
            event.getMousePosition(&column, &line);
            showLine(3, "mouse %d at %d,%d double %d", event.getMouseButton(), column, line,
                     event.getClickCount());
        } else {
            showLine(3, "key 0x%X mod %d", event.getKey(), event.modifiers, 0, 0);
        }
        showLine(4, "events %d", count, 0, 0, 0);
    }
}
