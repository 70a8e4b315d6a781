// LigneNum.h -- an entry line of decimal digits only.
#ifndef TARVELKIT_TUI_WIDGETS_LIGNE_NUM_H
#define TARVELKIT_TUI_WIDGETS_LIGNE_NUM_H

#include "tui/widgets/Ligne.h"

// Always editable.
class LigneNum : public Ligne
{
public:
    LigneNum(char* buffer, size_t capacity, int32_t command, const ZoneEcran& zone, CouleursEcran* colours)
        : Ligne(buffer, capacity, command, true, zone, colours)
    {
    }
    LigneNum(char* buffer, size_t capacity, const ZoneEcran& zone, CouleursEcran* colours)
        : Ligne(buffer, capacity, true, zone, colours)
    {
    }
    LigneNum(int32_t command, const ZoneEcran& zone, CouleursEcran* colours)
        : Ligne(command, true, zone, colours)
    {
    }
    LigneNum(const ZoneEcran& zone, CouleursEcran* colours) : Ligne(true, zone, colours) {}

    // Digits pass, cut at a line end; anything else empties the text.
    void filterInput(char* text) override;
    // Other printable keys are left to the window, unconsumed.
    void handleEvent(Evenement* event) override;
};

#endif
