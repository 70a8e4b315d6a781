// ScreenGroupe.cpp -- the screen-level wrapper.
#include "tui/toolkit/ScreenGroupe.h"

#include "tui/screen/ScreenConstants.h"

ScreenGroupe::ScreenGroupe(ObjetEcran* givenContent, const ZoneEcran& givenZone,
                           CouleursEcran* givenColours)
    : GroupeContainer(givenContent, givenZone, givenColours)
{
    setGrowWeights(kWeightNormal, kWeightNormal);
}

// The group of windows moves the focus between windows itself and leaves
// the key unhandled at its ends; here the move wraps round.
void ScreenGroupe::handleEvent(Evenement* event)
{
    if (event->kind != Evenement::kKey || !hasFocus()) {
        GroupeContainer::handleEvent(event);
        return;
    }
    GroupeContainer::handleEvent(event);
    int32_t key = event->getKey();
    if (key == kKeyCtrlTab || key == kKeyAltTab) {
        if (content != nullptr)
            content->takeFocus(key == kKeyCtrlTab ? kFocusFirstEnabled : kFocusLastEnabled);
        event->consume();
    }
}
