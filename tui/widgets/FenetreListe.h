// FenetreListe.h -- a dialog offering a list of items to choose one from.
#ifndef TARVELKIT_TUI_WIDGETS_FENETRE_LISTE_H
#define TARVELKIT_TUI_WIDGETS_FENETRE_LISTE_H

#include "tui/widgets/Dialogue.h"

class SimpleListe;
class StringArray;

class FenetreListe : public Dialogue
{
public:
    // The list issues command when an item is chosen (Enter or a double
    // click). The text above it is optional; the items are copied.
    FenetreListe(int32_t command, const char* title, const char* text, const StringArray& items,
                 uint32_t buttonMask, size_t ownButtonCount, Bouton* const* ownButtons, CouleursEcran* colours,
                 const ZoneEcran& zone);
    // The same with a list that issues no command.
    FenetreListe(const char* title, const char* text, const StringArray& items, uint32_t buttonMask,
                 size_t ownButtonCount, Bouton* const* ownButtons, CouleursEcran* colours, const ZoneEcran& zone);

    // The current item's index; -1 when the list is empty.
    long getSelectedIndex();
    // An index past the items is ignored.
    void setSelectedIndex(size_t index);
    // The current item's text; null when the list is empty.
    const char* getSelectedText();
    void addItem(const char* text);

    SimpleListe* getList() const { return list; }

private:
    void build(SimpleListe* newList, const char* text, uint32_t buttonMask, size_t ownButtonCount,
               Bouton* const* ownButtons, const ZoneEcran& zone);

    // A child of the dialog.
    SimpleListe* list;
};

#endif
