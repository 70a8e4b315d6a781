// InputEvents.cpp -- the event reader: mouse first, then one keyboard code,
// escape sequences, modifiers and key rewrites; and the relay of size
// changes to the interface.
#include "tui/screen/InputEvents.h"

#include <csignal>
#include <curses.h>
#include <sys/select.h>

#include "foundation/ExitFunctions.h"
#include "foundation/RunStops.h"
#include "linux/screen/CursesInputSource.h"
#include "linux/screen/KeyDecoding.h"
#include "linux/screen/KeyboardModifiers.h"
#include "linux/screen/MouseInput.h"
#include "tui/screen/EscapeSequenceEnd.h"
#include "tui/screen/InputSource.h"
#include "tui/screen/ScreenConstants.h"

namespace {

bool inputSetUp = false;
bool wideInput = false;
bool mouseEnabled = false;
InputSource* source = nullptr;

// Written by the screen's size check (outside any signal handler), read
// with SIGWINCH blocked all the same.
bool relayPending = false;
int relayColumns = 0;
int relayLines = 0;
ScreenResizeCallback interfaceCallback = nullptr;

InputSource* terminalSource()
{
    static CursesInputSource terminal;
    return &terminal;
}

void relayResize()
{
    if (!relayPending || interfaceCallback == nullptr)
        return;
    sigset_t winch;
    sigset_t former;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &former);
    int columns = relayColumns;
    int lines = relayLines;
    relayPending = false;
    sigprocmask(SIG_SETMASK, &former, nullptr);
    interfaceCallback(columns, lines);
}

// True for a key code that the terminal library decoded itself, F2 or
// Down, as against a character.
bool isLibraryKey(int32_t status, int32_t key)
{
    return wideInput ? status == kReadKeyCode : key > 255;
}

// Reads an escape sequence after its Escape, to its end: the keys typed
// after it in the same burst stay keys. Curses has waited its escape delay
// behind an Escape before handing it out, so nothing more is awaited for a
// first byte: an Escape alone acts at once. Within a begun sequence a byte
// is awaited for that same delay, so a sequence that arrives in parts is
// still one key. A second Escape, or a key curses decoded itself (F2 typed
// within the delay), ends the sequence and is left for the next read; so is
// a key that makes no Alt key behind an Escape: no key is lost behind one.
bool readEscapeSequence(int32_t* key, int32_t* modifiers)
{
    int32_t codes[16] = { 27 };
    int count = 1;
    int waits = 0;
    int32_t secondStatus = 0;
    int32_t secondCode = 0;
    while (!escapeSequenceEnded(codes, count)) {
        int32_t code = 0;
        int32_t status = inputSource()->readCode(wideInput, &code);
        int32_t next = filterKeyCode(status, code);
        if (next == -1) {
            if (count == 1 || ++waits > 16 || !inputSource()->awaitCode(kEscapeDelayMilliseconds))
                break;
            continue;
        }
        if (next == KEY_MOUSE)
            drainCursesMouse();
        else if ((next == 27 || isLibraryKey(status, next)) && inputSource()->giveBack(wideInput, status, code))
            break;
        if (count == 1) {
            secondStatus = status;
            secondCode = code;
        }
        codes[count++] = next;
        if (next == 27)
            break;
    }
    if (decodeEscapeSequence(codes, count, key, modifiers))
        return true;
    if (count == 2 && inputSource()->giveBack(wideInput, secondStatus, secondCode)) {
        *key = 27;
        *modifiers = 0;
        return true;
    }
    return false;
}

}  // namespace

InputSource* inputSource()
{
    if (source == nullptr)
        source = terminalSource();
    return source;
}

InputSource* useInputSource(InputSource* replacement)
{
    InputSource* former = inputSource();
    source = replacement != nullptr ? replacement : terminalSource();
    return former;
}

void initInput(bool useMouse, bool useGpm, bool wide, ScreenResizeCallback resizeCallback)
{
    if (inputSetUp)
        return;
    inputSetUp = true;
    wideInput = wide;
    openXKeyboard();
    registerExitFunction(closeInput);
    if (useMouse && initMouse(useGpm, wide)) {
        mouseEnabled = true;
        resumeMouseInput();
        pollScreenResize();
    }
    interfaceCallback = resizeCallback;
    if (resizeCallback != nullptr)
        setResizeCallback(onResizeSignal);
}

void closeInput()
{
    interfaceCallback = nullptr;
    setResizeCallback(nullptr);
    closeXKeyboard();
}

int onResizeSignal(int columns, int lines)
{
    relayColumns = columns;
    relayLines = lines;
    relayPending = true;
    return lines;
}

int32_t filterKeyCode(int32_t status, int32_t code)
{
    int32_t result;
    if (!wideInput)
        result = status;
    else if (status == kReadCharacter)
        result = (code >= 257 && code <= 511) || code == -1 ? -1 : code;
    else if (status == kReadKeyCode)
        result = code;
    else
        result = -1;
    if (((uint32_t)result & 0xD0000000u) == 0xD0000000u)
        return -1;
    return result;
}

bool readEvent(Evenement* event)
{
    applyPendingResize();
    relayResize();
    if (event->takePushedBack())
        return true;
    event->clear();

    bool keyRead = false;
    int32_t status = 0;
    int32_t code = 0;
    int32_t modifiers = 0;
    if (mouseEnabled) {
        if (readMouseEvent(&modifiers, &keyRead, &status, &code)) {
            event->kind = Evenement::kMouse;
            event->doubleClick = 1;
        } else if (!keyRead) {
            int32_t buttons = readMouseButtons(&modifiers, &keyRead, &status, &code);
            if (buttons != 0) {
                event->kind = Evenement::kMouse;
                event->mouseButtons = buttons;
            }
        }
        if (event->kind == Evenement::kMouse)
            getLastMousePosition(&event->mouseColumn, &event->mouseLine);
    }

    if (event->kind != Evenement::kMouse) {
        if (!keyRead)
            status = inputSource()->readCode(wideInput, &code);
        int32_t key = filterKeyCode(status, code);
        if (key == KEY_MOUSE) {
            drainCursesMouse();
            return false;
        }
        if (key == -1)
            return false;
        if (key == 27 && !readEscapeSequence(&key, &modifiers))
            return false;
        event->kind = Evenement::kKey;
        event->key = key;
    }

    if (modifiers == 0 || modifiers == kModifiersToAsk) {
        int32_t asked;
        if (inputSource()->keyboardModifiers(&asked))
            modifiers = asked;
        // Unanswered, Home and End are the plain keys: taking every
        // modifier made them select in the editor instead of moving.
        else if (modifiers == kModifiersToAsk)
            modifiers = 0;
    }
    event->modifiers = modifiers;
    if (event->kind == Evenement::kKey)
        rewriteKey(&event->key, &event->modifiers);
    return true;
}

void waitEvent(Evenement* event)
{
    while (!readEvent(event)) {
        // Without a terminal, an input at its end would be polled for ever:
        // the run ends as the line mode ends at end of input.
        if (inputSource()->inputEnded())
            stopWithStatus(2);
        struct timeval pause = { 0, 50000 };
        select(0, nullptr, nullptr, nullptr, &pause);
    }
}
