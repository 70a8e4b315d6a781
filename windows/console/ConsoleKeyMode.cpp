// ConsoleKeyMode.cpp -- the line-mode console's keys from the console's key
// records, through the same input reader as the full-screen interface.
#include "host/ConsoleKeyMode.h"

#include <cstdint>

#include "tui/screen/Evenement.h"
#include "tui/screen/InputEvents.h"

namespace {

// Keys of the record reader that the line editor knows by other codes:
// Ctrl+P and Ctrl+N reach it as Page Up and Page Down, and Backspace as 8.
const int32_t kRecordBackspace = 8;
const int32_t kRecordPageUp = (int32_t)0x80000021;
const int32_t kRecordPageDown = (int32_t)0x80000022;
const int32_t kRecordF1 = (int32_t)0x80000070;

bool keyModeEntered;

// The line-mode code of a record reader's key, or kKeyNone for a key the
// line mode has no use for (arrows, Alt hot keys, ...).
int lineModeKey(int32_t key)
{
    if (key == kRecordBackspace)
        return kKeyBackspace;
    if (key == kRecordPageUp)
        return kKeyCtrlP;
    if (key == kRecordPageDown)
        return kKeyCtrlN;
    if (key == kRecordF1)
        return kKeyHelp;
    if (key >= 0 && key <= 255)
        return key;
    return kKeyNone;
}

}  // namespace

// No mouse and no resize callback: the console gives key records only, raw,
// and the input reader puts the console's mode back at exit.
void enterConsoleKeyMode()
{
    initInput(false, false, false, nullptr);
    keyModeEntered = true;
}

bool isConsoleKeyModeRaw()
{
    return keyModeEntered;
}

void leaveConsoleKeyMode() {}

bool consoleKeysAreRecords()
{
    return true;
}

int readConsoleKeyRecord(bool wait)
{
    Evenement event;
    for (;;) {
        if (wait)
            waitEvent(&event);
        else if (!readEvent(&event))
            return kKeyNone;
        if (event.kind == Evenement::kKey) {
            int key = lineModeKey(event.getKey());
            if (key != kKeyNone)
                return key;
        }
        if (!wait)
            return kKeyNone;
    }
}
