// ScreenProbe.cpp -- a test program that opens the screen in a given mode
// and shows what it got: the screen's size, the terminal description, and
// every decoded input event. "q" ends it with status 0.
//
//     screen_probe MODE [wide]
//     screen_probe MODE windows
//     screen_probe MODE scroll
//     screen_probe MODE form
//     screen_probe MODE progress
//     screen_probe MODE editor
//     screen_probe MODE files
//
// The windows scene shows two overlapping windows, "One" under "Two", over
// a backdrop of text; in the focused window "c" closes it, "d" disables the
// other one and "q" ends the probe. The scroll scene shows one window
// holding a selectable scrolling text of 40 numbered lines; "q" ends it.
// The form scene adds below that text an entry line and two buttons,
// "Alpha" (Alt+A) and "Beta" (Alt+B); a pressed button's name shows on the
// second line, and "q" ends it where the focused object leaves the key.
// The progress scene shows a progress window over two streams of 1000
// bytes from line 3 down: "+" moves both a quarter on, and the window ends
// once they are full; the second line counts the events read and the
// Cancel commands; "q" ends it.
// The editor scene shows the editor window over "alpha beta" and a second
// line; the last command of its buttons shows on the second line, and F10
// ends it.
// The files scene shows the file chooser of the host, in the directory the
// probe was started in; the command that ends its loop shows on the second
// line, after Ok with the chosen path, and Cancel (Escape) ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "explore/windows/FenetreFichier.h"
#include "foundation/CrashHandlers.h"
#include "foundation/Screen.h"
#include "support/HostMountLayer.h"
#include "support/ProgressStream.h"
#include "tui/editor/FenetreEdit.h"
#include "tui/editor/FullEditWithCursorSetting.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/Fenetre.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/InScreenGroupe.h"
#include "tui/toolkit/ScreenGroupe.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/FenetreAvancement.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/ScrollTexte.h"
#include "tui/widgets/StandardButtons.h"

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

enum {
    kCommandClose = 1,
    kCommandQuit = 2,
    kCommandDisableOther = 3,
    kCommandCancel = 4,
    kCommandAlpha = 10,
    kCommandBeta = 11,
    kCommandStep = 12
};

Fenetre* sceneWindow(const char* title, int x1, int y1, int x2, int y2)
{
    ZoneEcran zone = { x1, y1, x2, y2 };
    Fenetre* window = new Fenetre(title, nullptr, zone, nullptr);
    window->setKeyCommand(kCommandClose, 'c');
    window->setKeyCommand(kCommandQuit, 'q');
    window->setKeyCommand(kCommandDisableOther, 'd');
    return window;
}

int runWindowsScene()
{
    setColours(kColourWhite, kColourBlack);
    for (int line = 4; line <= 18; ++line) {
        moveCursor(1, line);
        printScreen("%02d backdrop backdrop backdrop backdrop backdrop backdrop backdrop", line);
    }
    ZoneEcran none = { 1, 1, 0, 0 };
    InScreenGroupe* windows = new InScreenGroupe(nullptr, none, nullptr);
    Fenetre* one = sceneWindow("One", 5, 5, 34, 12);
    Fenetre* two = sceneWindow("Two", 20, 8, 49, 15);
    windows->addChild(one);
    windows->addChild(two);
    ScreenGroupe* screen = new ScreenGroupe(windows, getScreenZone(), new CouleursEcran());
    screen->draw();
    two->takeFocus(kFocusLastFocused);
    for (;;) {
        int32_t command = screen->runEventLoop();
        if (command == kCommandQuit)
            break;
        ObjetEcran* focused = windows->getFocusedObject();
        if (command == kCommandClose && focused != nullptr)
            windows->removeChild(focused);
        if (command == kCommandDisableOther) {
            for (size_t i = 0; i < windows->getChildCount(); ++i)
                if (windows->getChild(i) != focused)
                    windows->disableChild(windows->getChild(i));
        }
        if (windows->getChildCount() == 0)
            break;
    }
    delete screen;
    return 0;
}

// Forty numbered lines into text (at least 40 * 16 + 1 bytes).
void numberedLines(char* text)
{
    text[0] = '\0';
    for (int number = 1; number <= 40; ++number) {
        char line[16];
        snprintf(line, sizeof(line), "text line %02d\n", number);
        strcat(text, line);
    }
}

// The screen holding the window alone, drawn, the window focused; "q"
// becomes the quit command where the focused object leaves it.
ScreenGroupe* showAlone(Fenetre* window)
{
    ZoneEcran none = { 1, 1, 0, 0 };
    window->setKeyCommand(kCommandQuit, 'q');
    InScreenGroupe* windows = new InScreenGroupe(nullptr, none, nullptr);
    windows->addChild(window);
    ScreenGroupe* screen = new ScreenGroupe(windows, getScreenZone(), new CouleursEcran());
    screen->draw();
    window->takeFocus(kFocusFirstEnabled);
    return screen;
}

int runScrollScene()
{
    char text[40 * 16 + 1];
    numberedLines(text);
    ZoneEcran none = { 1, 1, 0, 0 };
    ZoneEcran zone = { 5, 3, 34, 14 };
    Fenetre* window = new Fenetre("Scroll", new ScrollTexte(text, true, none, nullptr), zone, nullptr);
    ScreenGroupe* screen = showAlone(window);
    while (screen->runEventLoop() != kCommandQuit) {
    }
    delete screen;
    return 0;
}

int runFormScene()
{
    char text[40 * 16 + 1];
    numberedLines(text);
    ZoneEcran none = { 1, 1, 0, 0 };
    ZoneEcran zone = { 5, 3, 34, 18 };
    InFenetreGroupe* form = new InFenetreGroupe(new ColumnLayout(), none, nullptr);
    form->addChild(new ScrollTexte(text, true, none, nullptr));
    form->addChild(new Ligne(true, none, nullptr));
    form->addChild(new Bouton(kCommandAlpha, "Alpha", true, kKeyAltBase + 'A', 0, none, nullptr));
    form->addChild(new Bouton(kCommandBeta, "Beta", true, kKeyAltBase + 'B', 0, none, nullptr));
    Fenetre* window = new Fenetre("Form", form, zone, nullptr);
    ScreenGroupe* screen = showAlone(window);
    int presses = 0;
    for (;;) {
        int32_t command = screen->runEventLoop();
        if (command == kCommandQuit)
            break;
        if (command == kCommandAlpha || command == kCommandBeta) {
            ++presses;
            setColours(kColourWhite, kColourBlack);
            showLine(2, command == kCommandAlpha ? "pressed Alpha (%d)" : "pressed Beta (%d)", presses, 0, 0, 0);
        }
    }
    delete screen;
    return 0;
}

// Its own loop instead of the modal one, so that every event read is
// counted on the second line with the commands it became: a test sees that
// a key was read even when it did nothing.
int runProgressScene()
{
    const uint64_t kBytes = 1000;
    ProgressStream source("Disk 1\nsize 1000 bytes", kBytes);
    ProgressStream destination("File n 1", kBytes);
    ZoneEcran zone = getScreenZone();
    zone.y1 = 3;
    FenetreAvancement* window = new FenetreAvancement("Saving", &source, &destination, false, zone);
    window->setKeyCommand(kCommandStep, '+');
    ScreenGroupe* screen = showAlone(window);
    int events = 0;
    int cancels = 0;
    for (;;) {
        Evenement event;
        waitEvent(&event);
        screen->handleEvent(&event);
        ++events;
        int32_t command = event.getCommand();
        if (command == kCommandQuit)
            break;
        if (command == kCommandCancel)
            ++cancels;
        if (command == kCommandStep && source.position < kBytes) {
            source.position += kBytes / 4;
            destination.position += kBytes / 4;
            window->update();
            if (source.position == kBytes)
                window->end();
        }
        setColours(kColourWhite, kColourBlack);
        showLine(2, "events %d cancel %d", events, cancels, 0, 0);
    }
    delete screen;
    return 0;
}

int runEditorScene()
{
    ZoneEcran zone = { 1, 3, screenColumns, screenLines };
    FenetreEdit* window =
        new FenetreEdit("probe editor", "alpha beta\nsecond line\n", nullptr, 0, true, kEditAllButtons, zone);
    ScreenGroupe* screen = showAlone(window);
    window->giveFocusToChild(window->getEditor(), kFocusThisOnly);
    for (;;) {
        int32_t command = screen->runEventLoop();
        setColours(kColourWhite, kColourBlack);
        showLine(2, "command %d", command, 0, 0, 0);
        if (command == kEditCommandClose)
            break;
    }
    delete screen;
    return 0;
}

int runFilesScene()
{
    installHostMountLayer();
    bool failed = false;
    FenetreFichier* window =
        new FenetreFichier(&failed, "probe files", nullptr, nullptr, false, false, false, true, nullptr);
    ZoneEcran zone = { 1, 3, screenColumns, screenLines };
    window->setZone(zone);
    // As the interface binds it where the chooser has its Help button.
    window->setKeyCommand(kCommandHelp, kKeyF0 + 1);
    ScreenGroupe* screen = showAlone(window);
    window->giveFocusToChild(window->getNameLine(), kFocusThisOnly);
    for (;;) {
        int32_t command = screen->runEventLoop();
        setColours(kColourWhite, kColourBlack);
        moveCursor(1, 2);
        printScreen("%-*s", screenColumns, "");
        moveCursor(1, 2);
        if (command == kCommandOk) {
            char* path = window->getChosenPath();
            printScreen("command %d %s", command, path != nullptr ? path : "(none)");
            free(path);
        } else {
            printScreen("command %d", command);
        }
        if (command == kCommandCancel)
            break;
    }
    delete screen;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    installCrashHandlers();
    int mode = argc > 1 ? atoi(argv[1]) : 4;
    bool wide = argc > 2 && strcmp(argv[2], "wide") == 0;
    bool windows = argc > 2 && strcmp(argv[2], "windows") == 0;
    bool scroll = argc > 2 && strcmp(argv[2], "scroll") == 0;
    bool form = argc > 2 && strcmp(argv[2], "form") == 0;
    bool progress = argc > 2 && strcmp(argv[2], "progress") == 0;
    bool editor = argc > 2 && strcmp(argv[2], "editor") == 0;
    bool chooser = argc > 2 && strcmp(argv[2], "files") == 0;
    setWideScreen(wide);
    setColours(kColourWhite, kColourBlack);
    openScreen(mode);
    setAutoWrap(false);
    setCursorShape(kCursorHidden);
    showFrame();
    initInput(true, true, wide, onResize);
    showLine(2, "mouse %d", isMouseAvailable() ? 1 : 0, 0, 0, 0);
    if (windows)
        return runWindowsScene();
    if (scroll)
        return runScrollScene();
    if (form)
        return runFormScene();
    if (progress)
        return runProgressScene();
    if (editor)
        return runEditorScene();
    if (chooser)
        return runFilesScene();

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
