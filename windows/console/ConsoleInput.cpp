// ConsoleInput.cpp -- keyboard and mouse events from the console's input
// records, and the relay of size changes to the interface. A test's input
// source, when one is in place, gives key codes instead of records.
#include "tui/screen/InputEvents.h"

#include <windows.h>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/RunStops.h"
#include "tui/screen/InputSource.h"
#include "tui/screen/ScreenConstants.h"
#include "windows/console/ConsoleMessages.h"
#include "windows/console/KeyRecords.h"
#include "windows/devices/SystemVersions.h"

namespace {

// The mode bits the reader clears: processed, line, echo, window, mouse.
const DWORD kInputModeBits = 0x1F;
// These are compared with == against the record's event flags, so a record whose flags hold any
// other bit as well matches neither constant.
const DWORD kDoubleClick = 2;
const DWORD kWheeled = 4;
// Virtual key codes that a wheel step is turned into, so it reaches the interface as a key record
// through keyFromRecord.
const uint16_t kVirtualPageUp = 33;
const uint16_t kVirtualPageDown = 34;

// Console reader state. initialised is set only when the console path is taken, originalMode is
// what closeInput restores, and the pending fields are filled by onResizeSignal and handed on by
// readEvent.
struct T_InputState
{
    bool initialised;
    HANDLE input;
    DWORD originalMode;
    ScreenResizeCallback interfaceCallback;
    bool resizePending;
    int pendingColumns;
    int pendingLines;
};

// available is set by initMouse, inUse by initInput once the mouse works, and inputOn by suspend
// and resume. buttons and modifiers are remembered so that readButtons can repeat them when no
// record waits.
struct T_MouseState
{
    bool available;
    bool inUse;
    bool inputOn;
    HANDLE input;
    int column;                  // 0-based console cell
    int line;
    int32_t buttons;
    int32_t modifiers;
};

T_InputState inputState = { false, INVALID_HANDLE_VALUE, 0, nullptr, false, 0, 0 };
T_MouseState mouse = { false, false, false, INVALID_HANDLE_VALUE, 0, 0, 0, 0 };
// When set, initInput leaves the console alone, and readEvent and waitEvent use this source
// instead.
InputSource* testSource = nullptr;

void doNothingAtExit() {}

// Looks without removing. The answer is true only when exactly one record came back, and false on
// failure or an empty queue.
bool peekRecord(INPUT_RECORD* record)
{
    DWORD count = 0;
    return PeekConsoleInputA(inputState.input, record, 1, &count) && count == 1;
}

// Called only after peekRecord saw a record, so the read finds one at the head and does not wait.
void takeRecord(INPUT_RECORD* record)
{
    DWORD count = 0;
    ReadConsoleInputA(inputState.input, record, 1, &count);
}

// Mouse records are taken only when initInput put the mouse in use and input is not suspended.
bool mouseReading()
{
    return mouse.inUse && mouse.inputOn;
}

// A double click waiting at the head of the input.
bool readDoubleClick(int32_t* modifiers)
{
    INPUT_RECORD record;
    if (!mouseReading() || !peekRecord(&record) || record.EventType != MOUSE_EVENT
        || record.Event.MouseEvent.dwEventFlags != kDoubleClick)
        return false;
    // Buttons are reset, so a following readButtons with an empty queue reports no held button.
    takeRecord(&record);
    mouse.buttons = 0;
    mouse.modifiers = 0;
    mouse.column = record.Event.MouseEvent.dwMousePosition.X;
    mouse.line = record.Event.MouseEvent.dwMousePosition.Y;
    *modifiers = (int32_t)record.Event.MouseEvent.dwControlKeyState;
    return true;
}

// The buttons now. With no record waiting the last buttons are given again,
// so that a held button keeps reporting; a wheel step comes back as a key
// (its virtual key in *wheelKey).
int32_t readButtons(int32_t* modifiers, uint16_t* wheelKey)
{
    *modifiers = 0;
    *wheelKey = 0;
    if (!mouseReading())
        return 0;
    INPUT_RECORD record;
    // Nothing waiting: the last state is repeated, e.g. buttons 1 stays 1 until a release record
    // arrives.
    if (!peekRecord(&record)) {
        *modifiers = mouse.modifiers;
        return mouse.buttons;
    }
    // A non-mouse record is left at the head for the key path of readConsoleEvent.
    if (record.EventType != MOUSE_EVENT) {
        mouse.buttons = 0;
        mouse.modifiers = 0;
        return 0;
    }
    const MOUSE_EVENT_RECORD& event = record.Event.MouseEvent;
    // Left in the queue for readDoubleClick on the next call.
    if (event.dwEventFlags == kDoubleClick)
        return 0;
    takeRecord(&record);
    mouse.column = event.dwMousePosition.X;
    mouse.line = event.dwMousePosition.Y;
    mouse.modifiers = (int32_t)event.dwControlKeyState;
    // For example, a high word of 0xFF88 is -120 as int16_t and gives page down, while 0x0078
    // gives page up.
    if (event.dwEventFlags == kWheeled) {
        // The high word is the signed distance; toward the user is negative.
        *wheelKey = (int16_t)HIWORD(event.dwButtonState) < 0 ? kVirtualPageDown : kVirtualPageUp;
        mouse.buttons = 0;
    } else {
        // Only the low three button bits are kept.
        mouse.buttons = (int32_t)(event.dwButtonState & 0x7);
    }
    *modifiers = mouse.modifiers;
    return mouse.buttons;
}

void mouseEventOf(Evenement* event, int32_t buttons, int32_t modifiers)
{
    event->kind = Evenement::kMouse;
    event->mouseButtons = buttons;
    event->modifiers = modifiers;
    getLastMousePosition(&event->mouseColumn, &event->mouseLine);
}

// No event when keyFromRecord declines the record; the event stays as readEvent cleared it.
bool keyEventOf(Evenement* event, const T_KeyRecord& record)
{
    int32_t key;
    int32_t modifiers;
    if (!keyFromRecord(record, &key, &modifiers))
        return false;
    event->kind = Evenement::kKey;
    event->key = key;
    event->modifiers = modifiers;
    return true;
}

// The console's records: mouse first, then one key record.
bool readConsoleEvent(Evenement* event)
{
    // No console handle: either the test path or no initInput yet.
    if (inputState.input == INVALID_HANDLE_VALUE)
        return false;
    // Order: a double click, then held buttons, then a wheel step as a pressed key with no
    // character.
    if (mouse.inUse) {
        int32_t modifiers = 0;
        if (readDoubleClick(&modifiers)) {
            mouseEventOf(event, 0, modifiers);
            event->doubleClick = 1;
            return true;
        }
        uint16_t wheelKey = 0;
        int32_t buttons = readButtons(&modifiers, &wheelKey);
        if (buttons != 0) {
            mouseEventOf(event, buttons, modifiers);
            return true;
        }
        if (wheelKey != 0)
            return keyEventOf(event, T_KeyRecord{ true, 0, wheelKey, (uint32_t)modifiers });
    }
    INPUT_RECORD record;
    if (!peekRecord(&record))
        return false;
    // Mouse records while the mouse is in use, and buffer-size records, stay queued; this reader
    // takes neither.
    if ((record.EventType == MOUSE_EVENT && mouse.inUse) || record.EventType == WINDOW_BUFFER_SIZE_EVENT)
        return false;
    takeRecord(&record);
    // Any other record, such as a mouse record with the mouse not in use, is consumed and dropped.
    if (record.EventType != KEY_EVENT)
        return false;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    return keyEventOf(event, T_KeyRecord{ key.bKeyDown != 0, (unsigned char)key.uChar.AsciiChar,
                                          key.wVirtualKeyCode, (uint32_t)key.dwControlKeyState });
}

// A test's source: one code per event, modifiers when it tells them.
bool readSourceEvent(Evenement* event)
{
    int32_t code = 0;
    // Nothing from the source means no event; modifiers fall back to 0, then translateControlCode
    // may rewrite both key and modifiers.
    if (testSource->readCode(true, &code) == kReadNothing)
        return false;
    int32_t modifiers = 0;
    if (!testSource->keyboardModifiers(&modifiers))
        modifiers = 0;
    event->kind = Evenement::kKey;
    event->key = code;
    event->modifiers = modifiers;
    translateControlCode(&event->key, &event->modifiers);
    return true;
}

}  // namespace

// The former source comes back so the caller can restore it.
InputSource* useInputSource(InputSource* source)
{
    InputSource* former = testSource;
    testSource = source;
    return former;
}

// Runs once. With a test source the console is untouched and initialised stays false. Otherwise
// the five low mode bits are cleared and window input is added on NT only when a callback is
// given. initMouse runs after SetConsoleMode, which would otherwise clear its mouse bit.
void initInput(bool useMouse, bool useGpm, bool wideInput, ScreenResizeCallback resizeCallback)
{
    if (inputState.initialised)
        return;
    if (testSource == nullptr) {
        inputState.initialised = true;
        inputState.input = GetStdHandle(STD_INPUT_HANDLE);
        if (inputState.input == INVALID_HANDLE_VALUE || !GetConsoleMode(inputState.input, &inputState.originalMode))
            fatalError(messageText(msgInputConsoleCannotInitialize), 0, 1);
        DWORD mode = inputState.originalMode & ~kInputModeBits;
        if (isWindowsNT() && resizeCallback != nullptr)
            mode |= ENABLE_WINDOW_INPUT;
        SetConsoleMode(inputState.input, mode);
        registerExitFunction(closeInput);
        if (useMouse && initMouse(useGpm, wideInput)) {
            mouse.inUse = true;
            resumeMouseInput();
            pollScreenResize();
        }
    }
    // Stored on both paths. Size changes then go through onResizeSignal into the pending fields.
    inputState.interfaceCallback = resizeCallback;
    if (resizeCallback != nullptr)
        setResizeCallback(onResizeSignal);
}

// initialised stays true, so a later initInput returns at once. The flush drops whatever input was
// still queued.
void closeInput()
{
    if (!inputState.initialised)
        return;
    inputState.interfaceCallback = nullptr;
    setResizeCallback(nullptr);
    SetConsoleMode(inputState.input, inputState.originalMode);
    FlushConsoleInputBuffer(inputState.input);
}

// Only records the size; the interface hears of it from the next readEvent.
int onResizeSignal(int columns, int lines)
{
    inputState.pendingColumns = columns;
    inputState.pendingLines = lines;
    inputState.resizePending = true;
    return lines;
}

// onScreenResize(0) comes first so that a size change it reports reaches the interface before any
// event. A pushed-back event is returned before the event is cleared.
bool readEvent(Evenement* event)
{
    onScreenResize(0);
    if (inputState.resizePending && inputState.interfaceCallback != nullptr) {
        inputState.resizePending = false;
        inputState.interfaceCallback(inputState.pendingColumns, inputState.pendingLines);
    }
    if (event->takePushedBack())
        return true;
    event->clear();
    return testSource != nullptr ? readSourceEvent(event) : readConsoleEvent(event);
}

// A test source is polled every 50 ms and ends the run with status 2 once its input has ended. The
// console handle is waited on until input is signalled. Without either, the run stops with status
// 2.
void waitEvent(Evenement* event)
{
    while (!readEvent(event)) {
        if (testSource != nullptr) {
            // A test's input at its end would be polled for ever.
            if (testSource->inputEnded())
                stopWithStatus(2);
            Sleep(50);
        } else if (inputState.input != INVALID_HANDLE_VALUE) {
            WaitForSingleObject(inputState.input, INFINITE);
        } else {
            stopWithStatus(2);
        }
    }
}

// kReadNothing becomes -1, and every other status passes the code through.
int32_t filterKeyCode(int32_t status, int32_t code)
{
    return status == kReadNothing ? -1 : code;
}

// Returns at once once available. ENABLE_MOUSE_INPUT is added to the current mode, and every path
// answers true.
bool initMouse(bool useGpm, bool wideInput)
{
    if (mouse.available)
        return true;
    mouse.inputOn = false;
    mouse.input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (mouse.input != INVALID_HANDLE_VALUE && GetConsoleMode(mouse.input, &mode))
        SetConsoleMode(mouse.input, mode | ENABLE_MOUSE_INPUT);
    mouse.buttons = 0;
    mouse.modifiers = 0;
    mouse.available = true;
    registerExitFunction(doNothingAtExit);
    return mouse.available;
}

void closeMouse() {}

void suspendMouseInput()
{
    mouse.inputOn = false;
}

// Takes effect only after initMouse has made the mouse available.
void resumeMouseInput()
{
    if (mouse.available)
        mouse.inputOn = true;
}

bool isMouseAvailable()
{
    return mouse.available;
}

bool isMouseInputOn()
{
    return mouse.inputOn;
}

// Console cells are 0-based, so cell (4, 9) is reported as (5, 10); without a mouse the answer is
// (0, 0).
void getLastMousePosition(int* column, int* line)
{
    *column = mouse.available ? mouse.column + 1 : 0;
    *line = mouse.available ? mouse.line + 1 : 0;
}
