// SimpleListe.h -- the single-choice list: the current item is the choice.
#ifndef TARVELKIT_TUI_WIDGETS_SIMPLE_LISTE_H
#define TARVELKIT_TUI_WIDGETS_SIMPLE_LISTE_H

#include "tui/widgets/Liste.h"

// An item's state follows only from the current index: the current item reports
// kItemCurrentSelected and every other one kItemPlain.
class SimpleListe : public Liste
{
public:
    SimpleListe(int32_t command, const StringArray* items, const ZoneEcran& zone, CouleursEcran* colours)
        : Liste(command, items, zone, colours)
    {
    }
    SimpleListe(const StringArray* items, const ZoneEcran& zone, CouleursEcran* colours)
        : Liste(items, zone, colours)
    {
    }
    ~SimpleListe() override;

    // An index out of range, or equal to the current one, is ignored.
    void setCurrentItem(size_t index) override;
    int getItemState(size_t index) override;
};

#endif
