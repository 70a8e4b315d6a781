// FenetreLigneAvecListe.h -- an entry line with a list of proposed values
// under it: moving in the list puts the item's value into the line, and
// choosing an item acts as Enter in the window.
#ifndef TARVELKIT_TUI_WIDGETS_FENETRE_LIGNE_AVEC_LISTE_H
#define TARVELKIT_TUI_WIDGETS_FENETRE_LIGNE_AVEC_LISTE_H

#include "foundation/StringArray.h"
#include "tui/widgets/FenetreLigne.h"

class SimpleListe;

class FenetreLigneAvecListe : public FenetreLigne
{
public:
    // The command the list issues when an item is chosen.
    static const int32_t kCommandItemChosen = 10;

    // values[i] is what item i puts into the line (null or empty: the
    // item's own text). Both arrays are copied; without items there is no
    // list.
    FenetreLigneAvecListe(const char* title, const char* text, bool digitsOnly, const StringArray& items,
                          const StringArray& values, uint32_t buttonMask, size_t ownButtonCount,
                          Bouton* const* ownButtons, CouleursEcran* colours, const ZoneEcran& zone);

    void handleEvent(Evenement* event) override;

    // Null without items.
    SimpleListe* getList() const { return list; }

private:
    // What item index puts into the line.
    const char* valueOf(size_t index);

    // A child of the dialog, or null.
    SimpleListe* list;
    StringArray values;
};

#endif
