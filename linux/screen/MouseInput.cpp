// MouseInput.cpp -- gpm and curses mouse reading.
//
// Held buttons: a press sets its bit, a release or a click clears it, so a
// button held down is reported again at every read (every 50 ms while the
// toolkit waits), which paces the repeats of scroll bars and lists.
#include "linux/screen/MouseInput.h"

#include <cstdio>
#include <cstring>
#include <curses.h>
#include <gpm.h>
#include <sys/select.h>
#include <unistd.h>

#include "foundation/ExitFunctions.h"
#include "linux/screen/KeyDecoding.h"
#include "linux/screen/ScreenState.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenConstants.h"

namespace {

const mmask_t kCursesMouseMask = 0x1E739CEF;
// Button 1 pressed, released, clicked and double-clicked, button 3
// pressed, released and clicked: without them the mouse is not worth it.
const mmask_t kCursesMouseNeeded = 0x1C0F;
// Wheel turns arrive as presses of buttons 4 and 5 and are turned into page keys by
// readMouseButtons.
const uint32_t kCursesWheel = BUTTON4_PRESSED | BUTTON5_PRESSED;
// A terminfo string for tparm: a first parameter equal to 1 makes it end in h, any other value in
// l.
const char kButtonTracking[] = "\033[?1002%?%p1%{1}%=%th%el%;";

// initMouse acts once: mouseTried marks the attempt and mouseOpened keeps its result for every
// later call.
bool mouseTried = false;
bool mouseOpened = false;
bool gpmInUse = false;
bool mouseInputOn = false;
bool mouseWide = false;
// With curses, button 1 is bit 4, button 2 is bit 2 and button 3 is bit 1; with gpm, gpm's own
// button bits are kept.
int32_t heldButtons = 0;
// The last position, counted from 0; getLastMousePosition adds 1.
int lastColumn = 0;
int lastLine = 0;
int32_t gpmModifiers = 0;
// Set while pollGpm holds an event not yet taken, so readMouseEvent and readMouseButtons within
// one read see the same event; whichever takes it clears it.
bool gpmEventWaiting = false;
// A left double click seen by gpm, waiting for readMouseEvent to report it.
bool doubleClickPending = false;

const int kQueueSize = 16;
// Used as a stack: putBack and drainCursesMouse push at queued, and readCursesMouseQueue takes the
// last pushed first.
T_MouseReport queue[kQueueSize];
int queued = 0;

int32_t modifiersFromCurses(uint32_t state)
{
    int32_t modifiers = 0;
    if ((state & BUTTON_SHIFT) != 0)
        modifiers |= kModifierShift;
    if ((state & BUTTON_CTRL) != 0)
        modifiers |= kModifierCtrl;
    if ((state & BUTTON_ALT) != 0)
        modifiers |= kModifierAlt;
    return modifiers;
}

void putBack(const T_MouseReport& event)
{
    // When the stack is full the event is dropped.
    if (queued < kQueueSize)
        queue[queued++] = event;
}

int consoleNumber()
{
    // /dev/tty3 and /dev/vc/3 give 3; any other name, such as /dev/ttyS0 or a pseudo-terminal,
    // gives 0.
    const char* name = ttyname(STDIN_FILENO);
    int number = 0;
    if (name == nullptr)
        return 0;
    if (strncmp(name, "/dev/tty", 8) == 0 && sscanf(name, "/dev/tty%d", &number) == 1)
        return number;
    if (strncmp(name, "/dev/vc/", 8) == 0 && sscanf(name, "/dev/vc/%d", &number) == 1)
        return number;
    return 0;
}

// Opens gpm; returns gpm's answer (-2: an X terminal, which gpm leaves to
// the terminal).
int openGpm()
{
    Gpm_Connect connection;
    connection.eventMask = 190;
    connection.defaultMask = 0xFEC3;
    connection.minMod = 0;
    connection.maxMod = 0xFFFF;
    int answer = Gpm_Open(&connection, consoleNumber());
    // A non-negative answer is an open connection; on -2 the connection is closed again, so
    // initMouse falls back to curses.
    if (answer >= 0)
        gpmInUse = true;
    else if (answer == -2)
        Gpm_Close();
    return answer;
}

}  // namespace

bool initMouse(bool useGpm, bool wideInput)
{
    if (mouseTried)
        return mouseOpened;
    mouseTried = true;
    heldButtons = 0;
    gpmInUse = false;
    mouseInputOn = false;
    mouseWide = wideInput;
    int gpmAnswer = -1;
    // gpm is tried only when asked for; otherwise gpmAnswer stays -1 and the tracking string below
    // is never sent.
    if (useGpm) {
        gpmAnswer = openGpm();
        if (screenLive())
            installResizeHandler();
    }
    if (gpmInUse) {
        mouseOpened = true;
    } else {
        // Curses may grant fewer events than asked; without every needed one the mask is cleared
        // and the mouse stays off.
        mmask_t granted = mousemask(kCursesMouseMask, nullptr);
        if ((granted & kCursesMouseNeeded) == kCursesMouseNeeded) {
            mouseOpened = true;
            char name[] = "XM";
            char* xm = tigetstr(name);
            // tigetstr gives null for an absent capability and (char*)-1 for one that is not a
            // string; in either case, after gpm's -2, button tracking is switched on by sending
            // the string with 1.
            if (gpmAnswer == -2 && (xm == nullptr || xm == (char*)-1))
                putp(tparm((char*)kButtonTracking, 1L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L));
        } else {
            mousemask(0, nullptr);
        }
    }
    if (mouseOpened)
        registerExitFunction(closeMouse);
    return mouseOpened;
}

void closeMouse()
{
    // Only gpm is closed here; the curses mouse mask is left as it was.
    if (!gpmInUse)
        return;
    gpmInUse = false;
    if (!inSegmentationFault())
        Gpm_Close();
}

void suspendMouseInput()
{
    if (mouseOpened)
        mouseInputOn = false;
}

void resumeMouseInput()
{
    if (mouseOpened)
        mouseInputOn = true;
}

bool isMouseAvailable()
{
    return mouseOpened;
}

bool isMouseInputOn()
{
    return mouseOpened && mouseInputOn;
}

// Reported from 1; 0, 0 while no mouse is open.
void getLastMousePosition(int* column, int* line)
{
    *column = mouseOpened ? lastColumn + 1 : 0;
    *line = mouseOpened ? lastLine + 1 : 0;
}

bool pollGpm()
{
    if (gpmEventWaiting)
        return true;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(gpm_fd, &readable);
    struct timeval now = { 0, 0 };
    Gpm_Event event;
    // At most one event is taken per call, and only when gpm's descriptor is readable at once: the
    // zero timeout means select never waits.
    if (gpm_fd >= 0 && select(gpm_fd + 1, &readable, nullptr, nullptr, &now) > 0 && Gpm_GetEvent(&event) > 0) {
        // gpm counts from 1, while lastColumn and lastLine count from 0.
        lastColumn = event.x - 1;
        lastLine = event.y - 1;
        if ((event.type & GPM_UP) != 0)
            heldButtons &= ~event.buttons;
        else if ((event.type & GPM_DOWN) != 0)
            heldButtons |= event.buttons;
        // A left release that gpm marks double but not triple ends every hold and leaves a double
        // click for readMouseEvent.
        if ((event.type & GPM_UP) != 0 && (event.type & GPM_DOUBLE) != 0 && (event.type & GPM_TRIPLE) == 0
            && (event.buttons & GPM_B_LEFT) != 0) {
            heldButtons = 0;
            doubleClickPending = true;
        }
        gpmModifiers = event.modifiers;
        gpmEventWaiting = true;
        return true;
    }
    // With no new event a held button still counts as one, with no modifiers: this is what repeats
    // a held button at each read.
    if (heldButtons != 0) {
        gpmModifiers = 0;
        gpmEventWaiting = true;
        return true;
    }
    return false;
}

void drainCursesMouse()
{
    T_MouseReport report;
    // Stops when curses has no more reports or when the stack is full.
    while (queued < kQueueSize && inputSource()->readMouseReport(&report))
        queue[queued++] = report;
}

bool readCursesMouseQueue(T_MouseReport* event, bool* keyRead, int32_t* status, int32_t* code)
{
    // A code is read only when nothing is stacked; a mouse code fills the stack, and any other
    // code goes back to the caller through keyRead, status and code to be used as the key read.
    if (queued == 0) {
        int32_t readCode = 0;
        int32_t readStatus = inputSource()->readCode(mouseWide, &readCode);
        int32_t key = filterKeyCode(readStatus, readCode);
        if (key == KEY_MOUSE) {
            drainCursesMouse();
        } else if (key != -1) {
            *keyRead = true;
            *status = readStatus;
            *code = readCode;
        }
    }
    if (queued == 0)
        return false;
    *event = queue[--queued];
    return true;
}

bool readMouseEvent(int32_t* modifiers, bool* keyRead, int32_t* status, int32_t* code)
{
    if (!mouseOpened || !mouseInputOn)
        return false;
    if (gpmInUse) {
        // A gpm event that is not a double click stays waiting for readMouseButtons.
        if (!pollGpm() || !doubleClickPending)
            return false;
        doubleClickPending = false;
        gpmEventWaiting = false;
        *modifiers = modifiersFromShiftState((unsigned)gpmModifiers);
        return true;
    }
    T_MouseReport event;
    if (!readCursesMouseQueue(&event, keyRead, status, code))
        return false;
    // Any other curses report is pushed back so readMouseButtons sees it in the same read.
    if ((event.state & BUTTON1_DOUBLE_CLICKED) != 0) {
        lastColumn = event.column;
        lastLine = event.line;
        heldButtons = 0;
        *modifiers = modifiersFromCurses(event.state);
        return true;
    }
    putBack(event);
    return false;
}

// Updates the held buttons from one curses event; returns the button a
// click reports for this event only.
static int32_t followCursesButtons(const T_MouseReport& event)
{
    static const struct { uint32_t released; uint32_t pressed; uint32_t clicked; int32_t bit; } kButtons[] = {
        { BUTTON1_RELEASED, BUTTON1_PRESSED, BUTTON1_CLICKED, 4 },
        { BUTTON2_RELEASED, BUTTON2_PRESSED, BUTTON2_CLICKED, 2 },
        { BUTTON3_RELEASED, BUTTON3_PRESSED, BUTTON3_CLICKED, 1 },
    };
    int32_t clicked = 0;
    for (const auto& button : kButtons)
        if ((event.state & (button.released | button.clicked)) != 0)
            heldButtons &= ~button.bit;
    // Releases were applied first; a double click is then pushed back for the next readMouseEvent
    // and reports no button.
    if ((event.state & BUTTON1_DOUBLE_CLICKED) != 0) {
        putBack(event);
        heldButtons = 0;
        return 0;
    }
    // Presses are applied after releases, so a report carrying both leaves the button held.
    for (const auto& button : kButtons)
        if ((event.state & button.pressed) != 0)
            heldButtons |= button.bit;
    for (const auto& button : kButtons)
        if ((event.state & button.clicked) != 0) {
            // A click ends every hold and reports its button once: BUTTON1_CLICKED gives 4 and
            // leaves nothing held.
            heldButtons = 0;
            clicked |= button.bit;
        }
    return clicked;
}

int32_t readMouseButtons(int32_t* modifiers, bool* keyRead, int32_t* status, int32_t* code)
{
    if (!mouseOpened || !mouseInputOn)
        return 0;
    if (gpmInUse) {
        if (!pollGpm())
            return 0;
        gpmEventWaiting = false;
        // The waiting gpm event is taken here; with nothing held there is no button to report.
        if (heldButtons == 0)
            return 0;
        *modifiers = modifiersFromShiftState((unsigned)gpmModifiers);
        return heldButtons;
    }
    T_MouseReport event;
    if (!readCursesMouseQueue(&event, keyRead, status, code)) {
        // When a key was read the caller must handle that key, so no button is reported; otherwise
        // the held buttons repeat.
        if (*keyRead)
            return 0;
        return heldButtons;
    }
    lastColumn = event.column;
    lastLine = event.line;
    if ((event.state & kCursesWheel) != 0) {
        // Button 4 gives Page Up and button 5 Page Down; the status is what readCode returns for a
        // key in the mode, so filterKeyCode passes the key on.
        int32_t key = (event.state & BUTTON4_PRESSED) != 0 ? KEY_PPAGE : KEY_NPAGE;
        *keyRead = true;
        *status = mouseWide ? kReadKeyCode : key;
        *code = key;
        heldButtons = 0;
        *modifiers = modifiersFromCurses(event.state);
        return 0;
    }
    int32_t clicked = followCursesButtons(event);
    // Only releases and no click: nothing to report.
    if (clicked == 0 && heldButtons == 0)
        return 0;
    *modifiers = modifiersFromCurses(event.state);
    return heldButtons | clicked;
}
