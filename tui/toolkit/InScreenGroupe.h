// InScreenGroupe.h -- the group of the screen's windows. It remembers the
// order in which windows had the focus, so that closing the focused one
// gives the focus back to the one used before it.
#ifndef TARVELKIT_TUI_TOOLKIT_IN_SCREEN_GROUPE_H
#define TARVELKIT_TUI_TOOLKIT_IN_SCREEN_GROUPE_H

#include "foundation/BasicArray.h"
#include "tui/toolkit/Groupe.h"

class InScreenGroupe : public Groupe
{
public:
    InScreenGroupe(Layout* layout, const ZoneEcran& zone, CouleursEcran* colours);

    bool giveFocusToChild(ObjetEcran* object, int entry) override;
    void handleEvent(Evenement* event) override;
    bool addChild(ObjetEcran* child) override;
    bool removeChild(ObjetEcran* child) override;

    // Child indices, the most recently focused last.
    const BasicArray<long, long const>& getFocusHistory() const { return focusHistory; }

private:
    BasicArray<long, long const> focusHistory;
};

#endif
