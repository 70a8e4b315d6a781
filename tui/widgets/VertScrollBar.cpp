// VertScrollBar.cpp -- the vertical bar.
#include "tui/widgets/VertScrollBar.h"

#include "tui/screen/ScreenConstants.h"

namespace {

const uint32_t kShortestBar = 4;

}  // namespace

VertScrollBar::VertScrollBar(ObjetEcran* givenOwner, uintptr_t givenTotal, uintptr_t givenPosition,
                             bool shares, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ScrollBar(givenOwner, givenTotal, givenPosition, shares, givenZone, givenColours)
{
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    // Only an unplaced bar sets its own sizes: one column wide and fixed across, growing downward,
    // with its preferred height taken from the total.
    if (givenZone == kEmpty) {
        setGrowWeights(kWeightFixed, kWeightNormal);
        minWidth = maxWidth = preferredWidth = 1;
        minHeight = kShortestBar;
        preferredHeight = preferredLengthFor(givenTotal);
    }
    // With a placed owner, the given zone is overridden by the owner's right column from top to
    // bottom.
    if (isPlaced(givenOwner)) {
        const ZoneEcran& area = givenOwner->getZone();
        zone.x1 = zone.x2 = area.x2;
        zone.y1 = area.y1;
        zone.y2 = area.y2;
    }
    // The thumb is computed after the zone is final.
    updateThumb();
}

VertScrollBar::~VertScrollBar() {}

void VertScrollBar::placeVertically(int line, int height)
{
    ObjetEcran::placeVertically(line, height);
    // A negative height gives a bar of length 0.
    setBarLength(height > 0 ? (uint32_t)height : 0);
}

void VertScrollBar::setBarLength(uint32_t length)
{
    // A length of 0 makes y2 equal y1 - 1, which getPageSize reads as 0.
    if (length > kScrollBarLongest)
        length = kScrollBarLongest;
    zone.y2 = zone.y1 + (int)length - 1;
    updateThumb();
}

uint32_t VertScrollBar::getPageSize()
{
    // The lines the bar covers: y1 2 and y2 9 give 8.
    return zone.y2 >= zone.y1 ? (uint32_t)(zone.y2 - zone.y1 + 1) : 0;
}

void VertScrollBar::cellAt(uint32_t index, int* column, int* line)
{
    ZoneEcran area = getScreenZone();
    *column = area.x1;
    *line = area.y1 + (int)index;
}

uint32_t VertScrollBar::firstArrowSymbol() { return kSymbolArrowUp; }
uint32_t VertScrollBar::lastArrowSymbol() { return kSymbolArrowDown; }
int32_t VertScrollBar::lineBackKey() { return kKeyUp; }
int32_t VertScrollBar::lineForwardKey() { return kKeyDown; }
int32_t VertScrollBar::pageBackKey() { return kKeyPageUp; }
int32_t VertScrollBar::pageForwardKey() { return kKeyPageDown; }

int VertScrollBar::pointerIndex(int, int line)
{
    // Counted from the bar's top line, so it is negative above the bar.
    return line - getScreenZone().y1;
}
