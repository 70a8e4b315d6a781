// InFenetreGroupe.cpp -- focus keys and hot keys inside a window.
#include "tui/toolkit/InFenetreGroupe.h"

#include "tui/screen/ScreenConstants.h"

// At the first or last child a focus key stays unhandled: the window
// around the group wraps the focus round.
void InFenetreGroupe::handleEvent(Evenement* event)
{
    if (event->kind != Evenement::kKey) {
        Groupe::handleEvent(event);
        return;
    }
    ObjetEcran* current = hasFocus() ? getFocusedObject() : nullptr;
    if (current != nullptr)
        current->handleEvent(event);
    if (event->kind != Evenement::kKey)
        return;
    int32_t key = event->getKey();
    if (key == kKeyTab || key == kKeyDown || key == kKeyRight) {
        if (hasFocus() && focusNext(false))
            event->consume();
        return;
    }
    if (key == kKeyUp || key == kKeyLeft || key == kKeyShiftTab) {
        if (hasFocus() && focusPrevious(false))
            event->consume();
        return;
    }
    for (size_t i = 0; i < children.getSize() && event->kind == Evenement::kKey; ++i)
        if (children[i] != current)
            children[i]->handleEvent(event);
}
