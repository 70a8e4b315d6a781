// ScreenGroupe.h -- the screen-level wrapper around the group of windows:
// Ctrl+Tab and Alt+Tab wrap the focus round from the last window to the
// first and back.
#ifndef TARVELKIT_TUI_TOOLKIT_SCREEN_GROUPE_H
#define TARVELKIT_TUI_TOOLKIT_SCREEN_GROUPE_H

#include "tui/toolkit/GroupeContainer.h"

class ScreenGroupe : public GroupeContainer
{
public:
    ScreenGroupe(ObjetEcran* content, const ZoneEcran& zone, CouleursEcran* colours);

    void handleEvent(Evenement* event) override;
};

#endif
