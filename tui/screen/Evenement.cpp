// Evenement.cpp -- the input event record.
#include "tui/screen/Evenement.h"

#include "tui/screen/ScreenConstants.h"

Evenement::Evenement()
{
    // clear() leaves pushedBack and pushedBackKind alone, so they are set here. Without these two
    // lines a new record's first takePushedBack would read uninitialised fields.
    clear();
    pushedBack = 0;
    pushedBackKind = 0;
}

// The pushed-back state survives: it is what the next read on this record
// gives back.
void Evenement::clear()
{
    kind = kNone;
    key = -1;
    modifiers = 0;
    mouseButtons = 0;
    mouseColumn = 0;
    mouseLine = 0;
    doubleClick = 0;
    command = 0;
}

int32_t Evenement::getKey() const
{
    return kind == kKey ? key : -1;
}

bool Evenement::isShiftPressed() const
{
    // The test passes when the modifiers share any bit with kModifierShift. It holds only for key
    // and mouse events, so a command record never reports Shift.
    return (kind == kKey || kind == kMouse) && (modifiers & kModifierShift) != 0;
}

bool Evenement::isCtrlPressed() const
{
    return (kind == kKey || kind == kMouse) && (modifiers & kModifierCtrl) != 0;
}

int32_t Evenement::getMouseButton() const
{
    return kind == kMouse ? mouseButtons : 0;
}

int Evenement::getClickCount() const
{
    return kind == kMouse ? doubleClick : 0;
}

void Evenement::getMousePosition(int* column, int* line) const
{
    *column = kind == kMouse ? mouseColumn : 0;
    *line = kind == kMouse ? mouseLine : 0;
}

int32_t Evenement::getCommand() const
{
    return kind == kCommand ? command : 0;
}

void Evenement::setCommand(int32_t number)
{
    // Clearing first means a command record carries no key, modifiers or mouse fields from the
    // event it replaces.
    clear();
    kind = kCommand;
    command = number;
}

bool Evenement::takePushedBack()
{
    // Only a kept key or mouse event can come back. Anything else returns false and leaves the
    // record as it is.
    if (pushedBack == 0 || pushedBackKind == kNone || pushedBackKind == kCommand)
        return false;
    // Only the kind is restored. pushBack never cleared key, modifiers or position, so the event
    // returns with its data as long as clear or setCommand was not called in between.
    kind = pushedBackKind;
    pushedBack = 0;
    pushedBackKind = 0;
    return true;
}

int32_t Evenement::pushBack()
{
    int32_t former = kind;
    if (kind == kKey || kind == kMouse) {
        pushedBack = 1;
        pushedBackKind = kind;
        // Other handlers now see an empty event, so getKey gives -1. The former kind is still
        // returned, for example 3 for a command that was left untouched.
        kind = kNone;
    }
    return former;
}
