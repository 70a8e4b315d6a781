// VertScrollBar.h -- the vertical bar: a column of cells with the arrows at
// the top and bottom, moved by Down, Up, Page Down and Page Up.
#ifndef TARVELKIT_TUI_WIDGETS_VERT_SCROLL_BAR_H
#define TARVELKIT_TUI_WIDGETS_VERT_SCROLL_BAR_H

#include "tui/widgets/ScrollBar.h"

class VertScrollBar : public ScrollBar
{
public:
    // With a placed owner the bar takes the owner's right column.
    VertScrollBar(ObjetEcran* owner, uintptr_t total, uintptr_t position, bool sharesOwnerFocus,
              const ZoneEcran& zone, CouleursEcran* colours);
    ~VertScrollBar() override;

    void placeVertically(int line, int height) override;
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
