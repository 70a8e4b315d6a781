// InScreenGroupe.cpp -- the screen's windows and their focus history.
#include "tui/toolkit/InScreenGroupe.h"

#include "tui/screen/ScreenConstants.h"

InScreenGroupe::InScreenGroupe(Layout* givenLayout, const ZoneEcran& givenZone,
                               CouleursEcran* givenColours)
    : Groupe(givenLayout, givenZone, givenColours)
{
    // Windows get the group's whole area, with no margins.
    setMargins(0, 0, 0, 0);
}

bool InScreenGroupe::giveFocusToChild(ObjetEcran* object, int entry)
{
    // The history changes only when the base call has moved the focus.
    if (!Groupe::giveFocusToChild(object, entry))
        return false;
    long current = getCurrentIndex();
    if (current == kNoChild)
        return true;
    size_t count = focusHistory.getSize();
    // The window is already the most recent, so the history stays as it is.
    if (count != 0 && focusHistory[count - 1] == current)
        return true;
    // An existing entry moves to the end. Example: history [2, 0, 1] and focus on 0 gives [2, 1,
    // 0].
    for (size_t i = 0; i < count; ++i) {
        if (focusHistory[i] == current) {
            focusHistory.remove(i);
            break;
        }
    }
    focusHistory.add(current);
    return true;
}

// At the first or last window the key stays unhandled: the screen-level
// wrapper around the group wraps round.
void InScreenGroupe::handleEvent(Evenement* event)
{
    if (event->kind != Evenement::kKey || !hasFocus()) {
        Groupe::handleEvent(event);
        return;
    }
    ObjetEcran* current = getFocusedObject();
    if (current != nullptr)
        current->handleEvent(event);
    int32_t key = event->getKey();
    // The focused window sees the key first; Ctrl+Tab then moves to the next window and Alt+Tab to
    // the previous one.
    if (key == kKeyCtrlTab) {
        if (focusNext(false))
            event->consume();
    } else if (key == kKeyAltTab) {
        if (focusPrevious(false))
            event->consume();
    }
}

bool InScreenGroupe::addChild(ObjetEcran* child)
{
    focusHistory.insert((long)children.getSize(), 0);
    return Groupe::addChild(child);
}

// Closing the focused window focuses the most recent window in the
// history that takes the focus.
bool InScreenGroupe::removeChild(ObjetEcran* child)
{
    long removed = indexOf(child);
    if (removed != kNoChild) {
        // Walking backwards keeps removals from skipping entries. The removed index leaves the
        // history and higher ones shift down by one. Example: removing 1 from [2, 1, 0] gives [1,
        // 0].
        for (size_t i = focusHistory.getSize(); i > 0; --i) {
            if (focusHistory[i - 1] == removed)
                focusHistory.remove(i - 1);
            else if (focusHistory[i - 1] > removed)
                --focusHistory[i - 1];
        }
    }
    bool focusedGroup = hasFocus() && (flags & kFlagEnabled) != 0;
    // Only removing the current child of a focused, enabled group needs the history path below.
    if (removed == kNoChild || !focusedGroup || removed != getCurrentIndex())
        return Groupe::removeChild(child);

    // The indices are cleared, so giveFocusToChild below starts with no current child.
    currentIndex = kNoChild;
    previousIndex = kNoChild;
    children.remove((size_t)removed);
    // From the most recent back, the first window in range that accepts the focus gets it.
    for (size_t i = focusHistory.getSize(); i > 0; --i) {
        long candidate = focusHistory[i - 1];
        if (candidate >= 0 && (size_t)candidate < children.getSize() &&
            giveFocusToChild(children[(size_t)candidate], kFocusLastFocused))
            break;
    }
    Groupe::removeChild(nullptr);
    return true;
}
