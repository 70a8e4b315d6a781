// HorizScrollBar.h -- the horizontal bar: a line of cells with the arrows at
// the ends, moved by Right, Left, End and Home (a page each, not to the
// ends of the line).
#ifndef TARVELKIT_TUI_WIDGETS_HORIZ_SCROLL_BAR_H
#define TARVELKIT_TUI_WIDGETS_HORIZ_SCROLL_BAR_H

#include "tui/widgets/ScrollBar.h"

class HorizScrollBar : public ScrollBar
{
public:
    // With a placed owner the bar takes the owner's bottom line.
    HorizScrollBar(ObjetEcran* owner, uintptr_t total, uintptr_t position, bool sharesOwnerFocus,
              const ZoneEcran& zone, CouleursEcran* colours);
    ~HorizScrollBar() override;

    void placeHorizontally(int column, int width) override;
    void setBarLength(uint32_t length) override;
    uint32_t getPageSize() override;

protected:
    void cellAt(uint32_t index, int* column, int* line) override;
    uint32_t firstArrowSymbol() override;
    uint32_t lastArrowSymbol() override;
    int32_t lineBackKey() override;
    int32_t lineForwardKey() override;
    int32_t pageBackKey() override;
    int32_t pageForwardKey() override;
    int pointerIndex(int column, int line) override;
};

#endif
