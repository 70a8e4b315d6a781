// TextUserInterface.cpp -- the full-screen interface's screen, windows,
// help, messages, progress, copy reports and exploration.
#include "interface/TextUserInterface.h"

#include <cstdlib>

#include "explore/files/FenetreCpRm.h"
#include "explore/script/ScriptContext.h"
#include "explore/windows/FenetreExplorer.h"
#include "explore/windows/WindowMessages.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/UserMessages.h"
#include "interface/ExploreCallbacks.h"
#include "interface/TextInterfaceMessages.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/InScreenGroupe.h"
#include "tui/toolkit/Layout.h"
#include "tui/toolkit/ScreenGroupe.h"
#include "tui/widgets/DialogMessages.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/FenetreAvancement.h"
#include "tui/widgets/LigneAvancement.h"
#include "tui/widgets/ListErrors.h"
#include "tui/widgets/MessageBoxes.h"
#include "tui/widgets/Texte.h"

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

void keepScreenLines(const char* top, const char* bottom)
{
    free(topLineText);
    free(bottomLineText);
    topLineText = duplicateString(top);
    bottomLineText = duplicateString(bottom);
}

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
    ZoneEcran area = { 1, 2, screen.x2, screen.y2 - 1 };
    return area;
}

}  // namespace

TextUserInterface::TextUserInterface(bool extendedScreen, bool utf8Output, bool mouseWanted, bool mouseYes)
    : UserInterface(1)
{
    clearFields();
    prepareScreen();
    setWideScreen(utf8Output);
    setColours(kColourWhite + kColourBright, kColourBlack);
    // Windows reach the screen's last cell: the terminal must not scroll.
    setAutoWrap(false);
    openScreen(extendedScreen ? 6 : 4);
    setCursorShape(kCursorHidden);

    char* top = formatAllocated("%-*s%s", kAddressColumn - 1, programBanner(), messageText(msgInterfaceAddress));
    keepScreenLines(top, messageText(msgInterfaceNotice));
    free(top);
    writeScreenLines();
    moveCursor(1, 2);

    initInput(mouseWanted, mouseYes, utf8Output, onTerminalResize);

    // Overlay: every window may take the whole area and centres itself.
    const ZoneEcran kPlacedByGroup = { 1, 1, 0, 0 };
    screenGroup = new ScreenGroupe(new InScreenGroupe(new Layout(true), kPlacedByGroup, nullptr),
                                   areaBetweenScreenLines(), new CouleursEcran());
    screenOwner = this;
    screenGroup->takeFocus(kFocusLastFocused);
    screenGroup->draw();
}

TextUserInterface::TextUserInterface(const char* topLine, const char* bottomLine) : UserInterface(1)
{
    clearFields();
    keepScreenLines(topLine, bottomLine);
}

TextUserInterface::~TextUserInterface()
{
    if (screenOwner == this)
        screenOwner = nullptr;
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
    screenGroup->addChild(window);
    screenGroup->giveFocusToChild(window, kFocusLastFocused);
    window->draw();
}

// The group gives the focus back to the window that had it before.
void TextUserInterface::removeWindow(ObjetEcran* window)
{
    if (window != nullptr)
        screenGroup->removeChild(window);
}

ZoneEcran TextUserInterface::zoneInScreenArea(const ObjetEcran* object)
{
    ZoneEcran zone = object->getScreenZone();
    ZoneEcran group = screenGroup->getScreenZone();
    ZoneEcran inArea = { zone.x1 - group.x1 + 1, zone.y1 - group.y1 + 1, zone.x2 - group.x1 + 1,
                         zone.y2 - group.y1 + 1 };
    return inArea;
}

// Dialogs built in this rectangle centre themselves between the title
// line and the bottom line.
ZoneEcran TextUserInterface::getScreenArea()
{
    ZoneEcran area = { 1, 1, screenGroup->zoneWidth(), screenGroup->zoneHeight() };
    return area;
}

// The screen takes the terminal's new size; the windows are placed again,
// centred in the new area. Exploration holds the whole screen, without the
// title lines, and keeps it.
int TextUserInterface::onTerminalResize(int columns, int lines)
{
    TextUserInterface* owner = screenOwner;
    if (owner == nullptr || owner->screenGroup == nullptr)
        return lines;
    ScreenGroupe* group = owner->screenGroup;
    bool shown = group->isShown();
    bool wholeScreen = group->getScreenZone().y1 == 1;
    group->resetPlacement();

    suspendMouseInput();
    setScreenSize(columns, lines, false);
    setColours(kColourWhite + kColourBright, kColourBlack);
    clearScreen();
    ZoneEcran area = getScreenZone();
    if (!wholeScreen) {
        writeScreenLines();
        area = areaBetweenScreenLines();
    }
    resumeMouseInput();

    group->setZone(area);
    if (shown)
        group->draw();
    return lines;
}

void TextUserInterface::openErrorMessage(const char* text)
{
    free(errorText);
    errorText = duplicateString(text);
}

// The box is modal over every window: the group gives up the focus while
// it is up.
void TextUserInterface::waitErrorMessage()
{
    screenGroup->loseFocus();
    showErrorBox(errorText != nullptr ? errorText : "");
    screenGroup->takeFocus(kFocusLastFocused);
}

void TextUserInterface::closeErrorMessage()
{
    free(errorText);
    errorText = nullptr;
}

void TextUserInterface::openQuestion(const char* title, const char* text, const char* helpText)
{
    free(questionTitle);
    free(questionText);
    questionTitle = duplicateString(title);
    questionText = duplicateString(text);
    pushHelpContext(helpText);
}

// The toolkit's box, named in full: the interface's own askQuestion would
// come back here.
bool TextUserInterface::getAnswer(bool defaultAnswer)
{
    screenGroup->loseFocus();
    bool yes = ::askQuestion(questionTitle, questionText != nullptr ? questionText : "", currentHelpContext(),
                             defaultAnswer);
    screenGroup->takeFocus(kFocusLastFocused);
    return yes;
}

void TextUserInterface::closeQuestion()
{
    free(questionTitle);
    free(questionText);
    questionTitle = nullptr;
    questionText = nullptr;
    popHelpContext();
}

// Without wait the window has no button and stays up, over a long step,
// until closeInformation.
void TextUserInterface::openInformation(const char* title, const char* text, bool wait, const char* helpText)
{
    informationWait = wait;
    pushHelpContext(helpText);
    uint32_t mask = 0;
    uint32_t defaultButton = 0;
    if (wait) {
        mask = helpText != nullptr ? kMaskOk | kMaskHelp : kMaskOk;
        defaultButton = kMaskOk;
    }
    const ZoneEcran kSizedByText = { 1, 1, 0, 0 };
    ObjetEcran* objects[] = { new Texte(text, kSizedByText, nullptr) };
    informationWindow = new Dialogue(title, 1, objects, mask, 0, nullptr, defaultButton, nullptr,
                                     getScreenArea());
    if (wait && helpText != nullptr)
        informationWindow->setKeyCommand(kCommandHelp, kKeyF0 + 1);
    showWindow(informationWindow);
}

void TextUserInterface::waitInformation()
{
    if (!informationWait || informationWindow == nullptr)
        return;
    while (informationWindow->runModal() == kCommandHelp)
        showHelp(currentHelpContext());
}

void TextUserInterface::closeInformation()
{
    removeWindow(informationWindow);
    informationWindow = nullptr;
    informationWait = false;
    popHelpContext();
}

void TextUserInterface::showHelp(const char* helpText)
{
    if (helpText != nullptr)
        showText(messageText(msgDialogHelpTitle), helpText, false, true);
}

// The streams stay the caller's and outlive the window (closeProgress).
void TextUserInterface::openProgress(const char* title, Flux* source, Flux* destination, bool measureSource)
{
    progressWindow = new FenetreAvancement(title, source, destination, measureSource, getScreenArea());
    showWindow(progressWindow);
}

void TextUserInterface::updateProgress()
{
    if (progressWindow != nullptr)
        progressWindow->update();
}

void TextUserInterface::addProgressLine(const char* text)
{
    if (progressWindow != nullptr)
        progressWindow->getErrorList()->addError(text);
}

void TextUserInterface::restartProgress(bool source)
{
    if (progressWindow != nullptr)
        progressWindow->restartBar(source);
}

// Waiting, the window shows its end state until the user presses Ok.
void TextUserInterface::closeProgress(bool waitForUser)
{
    if (progressWindow == nullptr)
        return;
    progressWindow->end();
    if (waitForUser)
        screenGroup->runEventLoop();
    removeWindow(progressWindow);
    progressWindow = nullptr;
}

void TextUserInterface::pauseProgressTimer()
{
    if (progressWindow != nullptr)
        progressWindow->pauseTimer();
}

void TextUserInterface::resumeProgressTimer()
{
    if (progressWindow != nullptr)
        progressWindow->resumeTimer();
}

// Every waiting event reaches the focused window, so that resizes, clicks
// and keys are handled during a long operation. Escape, or a click on
// Cancel, becomes command 4 there; what the user typed after it is dropped.
bool TextUserInterface::isEscapePressed()
{
    Evenement event;
    while (readEvent(&event)) {
        screenGroup->handleEvent(&event);
        if (event.kind == Evenement::kCommand && event.getCommand() == kCommandCancel) {
            Evenement dropped;
            while (readEvent(&dropped)) {
            }
            return true;
        }
    }
    return false;
}

void TextUserInterface::openFileReport(bool copy, bool verbose, bool paged)
{
    fileReportWindow = new FenetreCpRm(copy, getScreenArea());
    showWindow(fileReportWindow);
}

void TextUserInterface::reportFile(const char* source, const char* destination)
{
    if (fileReportWindow != nullptr)
        fileReportWindow->setCurrentEntry(source, destination);
}

void TextUserInterface::startFileProgress(uint64_t size)
{
    if (fileReportWindow != nullptr && fileReportWindow->getProgressBar() != nullptr)
        fileReportWindow->getProgressBar()->setTotal(size);
}

void TextUserInterface::updateFileProgress(uint64_t bytes)
{
    if (fileReportWindow != nullptr && fileReportWindow->getProgressBar() != nullptr)
        fileReportWindow->getProgressBar()->setDone(bytes);
}

void TextUserInterface::addFilesToDo(size_t count)
{
    if (fileReportWindow != nullptr)
        fileReportWindow->addFilesToTotal(count);
}

void TextUserInterface::addDirectoryToDo()
{
    if (fileReportWindow != nullptr)
        fileReportWindow->countDirectoryFound();
}

void TextUserInterface::addFileDone()
{
    if (fileReportWindow != nullptr)
        fileReportWindow->countFileDone();
}

void TextUserInterface::addDirectoryDone()
{
    if (fileReportWindow != nullptr)
        fileReportWindow->countDirectoryDone();
}

// The window keeps every line without paging: the user never stops it here.
bool TextUserInterface::addReportLine(const char* text)
{
    if (fileReportWindow != nullptr)
        fileReportWindow->getErrorList()->addError(text);
    return false;
}

// The window shows its end state until the user presses Ok.
void TextUserInterface::closeFileReport(bool completed)
{
    if (fileReportWindow == nullptr)
        return;
    fileReportWindow->setEnded(!completed);
    screenGroup->runEventLoop();
    removeWindow(fileReportWindow);
    fileReportWindow = nullptr;
}

// The screen keeps the terminal's size: nothing to set.
void TextUserInterface::setDisplaySize(const char* columns, const char* lines) {}

// The explorer takes the whole screen, title lines included, until F10;
// the screen group then goes back between the title lines.
int TextUserInterface::explore(ScriptContext* context)
{
    ZoneEcran noted = screenGroup->getZone();
    ZoneEcran screen = getScreenZone();
    ZoneEcran whole = { noted.x1, 1, noted.x2, screen.y2 };
    screenGroup->setZone(whole);

    openInformation(messageText(msgUiTitleInformation), messageText(msgExploreBuilding), false, nullptr);
    waitInformation();
    bool failed = false;
    ZoneEcran area = getScreenArea();
    FenetreExplorer* window = new FenetreExplorer(
        context->driver, FenetreExplorer::kAllButtons, exploreHelpCallback, exploreViewCallback,
        exploreEditCallback, exploreCopyCallback, exploreAddCallback, exploreMakeDirectoryCallback,
        exploreDeleteCallback, area, &failed);
    closeInformation();

    if (failed) {
        unsigned width = (unsigned)(area.x2 - area.x1 + 1);
        char* text = window->getDriver()->formatErrorMessage(messageText(msgUnableToEnterDirectory), nullptr, true,
                                                             width > 2 ? width - 2 : 0);
        delete window;
        showError(text);
        free(text);
    } else {
        showWindow(window);
        while (window->runModal() != FenetreExplorer::kCommandQuit) {
        }
        removeWindow(window);
    }

    screenGroup->setZone(noted);
    writeScreenLines();
    return failed ? 0 : 1;
}

void TextUserInterface::ringBell()
{
    terminalBeep();
}
