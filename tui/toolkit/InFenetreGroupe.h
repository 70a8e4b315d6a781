// InFenetreGroupe.h -- the group inside windows and dialogs: arrows and Tab
// move the focus, and a key the focused child leaves is offered to the
// others, so that hot keys work without the focus.
#ifndef TARVELKIT_TUI_TOOLKIT_IN_FENETRE_GROUPE_H
#define TARVELKIT_TUI_TOOLKIT_IN_FENETRE_GROUPE_H

#include "tui/toolkit/Groupe.h"

class InFenetreGroupe : public Groupe
{
public:
    InFenetreGroupe(Layout* layout, const ZoneEcran& zone, CouleursEcran* colours)
        : Groupe(layout, zone, colours)
    {
    }

    void handleEvent(Evenement* event) override;
};

#endif
