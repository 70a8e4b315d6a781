// TextUserInterface.cpp -- the full-screen interface's screen, windows,
// help, messages, progress and copy reports.
#include "tui/interface/TextUserInterface.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "tui/interface/TextInterfaceMessages.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/InScreenGroupe.h"
#include "tui/toolkit/Layout.h"
#include "tui/toolkit/ScreenGroupe.h"

namespace {

// The screen's title line and bottom line, written again after a resize.
// Owned; each construction replaces them.
char* topLineText = nullptr;
char* bottomLineText = nullptr;

// The interface whose screen group is on the screen: the one a terminal
// resize redraws.
TextUserInterface* screenOwner = nullptr;

// The banner runs to column 49, the address starts at column 50.
const int kAddressColumn = 50;

// Frees the kept pair before duplicating the new one, so each construction replaces the lines
// without leaking them; the caller keeps its own strings.
void keepScreenLines(const char* top, const char* bottom)
{
    free(topLineText);
    free(bottomLineText);
    topLineText = duplicateString(top);
    bottomLineText = duplicateString(bottom);
}

// The title goes to column 1 of row 1 and the bottom line to column 1 of the screen's last row; a
// null line is skipped, leaving that row as it is.
void writeScreenLines()
{
    ZoneEcran screen = getScreenZone();
    if (topLineText != nullptr) {
        moveCursor(1, 1);
        printScreen("%s", topLineText);
    }
    if (bottomLineText != nullptr) {
        moveCursor(1, screen.y2);
        printScreen("%s", bottomLineText);
    }
}

// The rectangle of the screen group: between the title line and the bottom
// line.
ZoneEcran areaBetweenScreenLines()
{
    ZoneEcran screen = getScreenZone();
    // The group gets the full width and the rows from 2 to one above the last: an 80 by 25 screen
    // gives columns 1 to 80 and rows 2 to 24, so 23 rows for the windows.
    ZoneEcran area = { 1, 2, screen.x2, screen.y2 - 1 };
    return area;
}

}  // namespace

TextUserInterface::TextUserInterface(bool extendedScreen, bool utf8Output, bool mouseWanted, bool mouseYes)
    : UserInterface(1)
{
    // Every pointer and count starts null or zero before anything else, since the destructor
    // deletes and frees these fields whichever constructor ran.
    clearFields();
    prepareScreen();
    setWideScreen(utf8Output);
    setColours(kColourWhite + kColourBright, kColourBlack);
    // Windows reach the screen's last cell: the terminal must not scroll.
    setAutoWrap(false);
    openScreen(extendedScreen ? 6 : 4);
    setCursorShape(kCursorHidden);

    // The banner is left-aligned and padded to kAddressColumn - 1, which is 49 cells, so the
    // address text starts at column 50; a longer banner pushes the address further right.
    char* top = formatAllocated("%-*s%s", kAddressColumn - 1, programBanner(), messageText(msgInterfaceAddress));
    keepScreenLines(top, messageText(msgInterfaceNotice));
    // keepScreenLines made its own copy, so the formatted title is freed here.
    free(top);
    writeScreenLines();
    // Leaves the cursor on the first row under the title line.
    moveCursor(1, 2);

    // onTerminalResize is static and finds its interface through screenOwner, which is set only
    // further down; a resize before that reaches the previous owner, or nothing.
    initInput(mouseWanted, mouseYes, utf8Output, onTerminalResize);

    // Overlay: every window may take the whole area and centres itself.
    const ZoneEcran kPlacedByGroup = { 1, 1, 0, 0 };
    screenGroup = new ScreenGroupe(new InScreenGroupe(new Layout(true), kPlacedByGroup, nullptr),
                                   areaBetweenScreenLines(), new CouleursEcran());
    // From here on a terminal resize redraws this interface, until another interface built with
    // the first constructor takes over.
    screenOwner = this;
    screenGroup->takeFocus(kFocusLastFocused);
    screenGroup->draw();
}

// Keeps the screen lines without opening the screen or building a group. screenGroup stays null,
// so showWindow and getScreenArea need the other constructor, and this interface never becomes
// screenOwner.
TextUserInterface::TextUserInterface(const char* topLine, const char* bottomLine) : UserInterface(1)
{
    clearFields();
    keepScreenLines(topLine, bottomLine);
}

TextUserInterface::~TextUserInterface()
{
    // Only the owner clears screenOwner, so destroying an interface that was replaced leaves the
    // newer owner in place for resizes.
    if (screenOwner == this)
        screenOwner = nullptr;
    // Any of these may still be null from clearFields; delete and free do nothing with null.
    delete screenGroup;
    free(errorText);
    free(questionTitle);
    free(questionText);
}

void TextUserInterface::clearFields()
{
    screenGroup = nullptr;
    errorText = nullptr;
    questionTitle = nullptr;
    questionText = nullptr;
    listWindow = nullptr;
    informationWait = false;
    informationWindow = nullptr;
    progressWindow = nullptr;
    for (T_FileChoiceLevel& level : fileChoices) {
        level.group = nullptr;
        level.chooser = nullptr;
        level.returned = false;
        level.mount = nullptr;
        level.makeDirectory = nullptr;
        level.viewFile = nullptr;
        level.informationList = nullptr;
        level.optionCount = 0;
        level.optionBoxes = nullptr;
    }
    directoryWindow = nullptr;
    fileReportWindow = nullptr;
    numberMinimum = 0;
    numberMaximum = 0;
    lineWindow = nullptr;
    textWindow = nullptr;
    describedWindow = nullptr;
    describedTable = nullptr;
}

void TextUserInterface::showWindow(ObjetEcran* window)
{
    // The window is added to the group first, then given the focus, and only then drawn.
    screenGroup->addChild(window);
    screenGroup->giveFocusToChild(window, kFocusLastFocused);
    window->draw();
}

// The group gives the focus back to the window that had it before.
void TextUserInterface::removeWindow(ObjetEcran* window)
{
    // A null window is ignored, so a window field that was never opened can be passed.
    if (window != nullptr)
        screenGroup->removeChild(window);
}

// Dialogs built in this rectangle centre themselves between the title
// line and the bottom line.
ZoneEcran TextUserInterface::getScreenArea()
{
    // Only the group's size counts here, not its position: a group 80 cells wide and 23 rows high
    // gives {1, 1, 80, 23}.
    ZoneEcran area = { 1, 1, screenGroup->zoneWidth(), screenGroup->zoneHeight() };
    return area;
}

// The screen takes the terminal's new size; the windows are placed again,
// centred in the new area. Exploration holds the whole screen, without the
// title lines, and keeps it.
int TextUserInterface::onTerminalResize(int columns, int lines)
{
    TextUserInterface* owner = screenOwner;
    // Before any full constructor has run, or after the owner was destroyed, nothing is redrawn
    // and the line count is passed back unchanged.
    if (owner == nullptr || owner->screenGroup == nullptr)
        return lines;
    ScreenGroupe* group = owner->screenGroup;
    // Both values are read before resetPlacement. The group starts on row 1 only when it holds the
    // whole screen; otherwise it starts under the title line.
    bool shown = group->isShown();
    bool wholeScreen = group->getScreenZone().y1 == 1;
    group->resetPlacement();

    // Mouse input is suspended while the screen is resized, cleared and rewritten, and resumed
    // before the group is placed and drawn.
    suspendMouseInput();
    setScreenSize(columns, lines, false);
    // The colours are set before clearScreen so that the cleared cells take white on black.
    setColours(kColourWhite + kColourBright, kColourBlack);
    clearScreen();
    ZoneEcran area = getScreenZone();
    // Otherwise the screen lines are written again and the group shrinks to the rows between them:
    // a 100 by 30 terminal gives {1, 2, 100, 29}.
    if (!wholeScreen) {
        writeScreenLines();
        area = areaBetweenScreenLines();
    }
    resumeMouseInput();

    // The new zone is set even on a hidden group, but the group is drawn only if it was shown
    // before the resize.
    group->setZone(area);
    if (shown)
        group->draw();
    // The line count is returned unchanged on every path.
    return lines;
}

void TextUserInterface::openErrorMessage(const char* text)
{
    // Passes only its own qualified name to unexpectedCall and reads none of its parameters, as
    // each method from here down to ringBell does.
    unexpectedCall("TextUserInterface::openErrorMessage");
}

void TextUserInterface::waitErrorMessage()
{
    unexpectedCall("TextUserInterface::waitErrorMessage");
}

void TextUserInterface::closeErrorMessage()
{
    unexpectedCall("TextUserInterface::closeErrorMessage");
}

void TextUserInterface::openQuestion(const char* title, const char* text, const char* helpText)
{
    unexpectedCall("TextUserInterface::openQuestion");
}

bool TextUserInterface::getAnswer(bool defaultAnswer)
{
    unexpectedCall("TextUserInterface::getAnswer");
}

void TextUserInterface::closeQuestion()
{
    unexpectedCall("TextUserInterface::closeQuestion");
}

void TextUserInterface::openInformation(const char* title, const char* text, bool wait, const char* helpText)
{
    unexpectedCall("TextUserInterface::openInformation");
}

void TextUserInterface::waitInformation()
{
    unexpectedCall("TextUserInterface::waitInformation");
}

void TextUserInterface::closeInformation()
{
    unexpectedCall("TextUserInterface::closeInformation");
}

void TextUserInterface::showHelp(const char* helpText)
{
    unexpectedCall("TextUserInterface::showHelp");
}

void TextUserInterface::openProgress(const char* title, Flux* source, Flux* destination, bool measureSource)
{
    unexpectedCall("TextUserInterface::openProgress");
}

void TextUserInterface::updateProgress()
{
    unexpectedCall("TextUserInterface::updateProgress");
}

void TextUserInterface::addProgressLine(const char* text)
{
    unexpectedCall("TextUserInterface::addProgressLine");
}

void TextUserInterface::restartProgress(bool source)
{
    unexpectedCall("TextUserInterface::restartProgress");
}

void TextUserInterface::closeProgress(bool waitForUser)
{
    unexpectedCall("TextUserInterface::closeProgress");
}

void TextUserInterface::pauseProgressTimer()
{
    unexpectedCall("TextUserInterface::pauseProgressTimer");
}

void TextUserInterface::resumeProgressTimer()
{
    unexpectedCall("TextUserInterface::resumeProgressTimer");
}

// isEscapePressed follows the same pattern: its own name goes to unexpectedCall.
bool TextUserInterface::isEscapePressed()
{
    unexpectedCall("TextUserInterface::isEscapePressed");
}

void TextUserInterface::openFileReport(bool copy, bool verbose, bool paged)
{
    unexpectedCall("TextUserInterface::openFileReport");
}

void TextUserInterface::reportFile(const char* source, const char* destination)
{
    unexpectedCall("TextUserInterface::reportFile");
}

void TextUserInterface::startFileProgress(uint64_t size)
{
    unexpectedCall("TextUserInterface::startFileProgress");
}

void TextUserInterface::updateFileProgress(uint64_t bytes)
{
    unexpectedCall("TextUserInterface::updateFileProgress");
}

void TextUserInterface::addFilesToDo(size_t count)
{
    unexpectedCall("TextUserInterface::addFilesToDo");
}

void TextUserInterface::addDirectoryToDo()
{
    unexpectedCall("TextUserInterface::addDirectoryToDo");
}

void TextUserInterface::addFileDone()
{
    unexpectedCall("TextUserInterface::addFileDone");
}

void TextUserInterface::addDirectoryDone()
{
    unexpectedCall("TextUserInterface::addDirectoryDone");
}

bool TextUserInterface::addReportLine(const char* text)
{
    unexpectedCall("TextUserInterface::addReportLine");
}

void TextUserInterface::closeFileReport(bool completed)
{
    unexpectedCall("TextUserInterface::closeFileReport");
}

void TextUserInterface::setDisplaySize(const char* columns, const char* lines)
{
    unexpectedCall("TextUserInterface::setDisplaySize");
}

// The script context is not read; only the method's name reaches unexpectedCall.
int TextUserInterface::explore(ScriptContext* context)
{
    unexpectedCall("TextUserInterface::explore");
}

// ringBell, too, hands unexpectedCall nothing but its qualified name.
void TextUserInterface::ringBell()
{
    unexpectedCall("TextUserInterface::ringBell");
}
