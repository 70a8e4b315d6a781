// HorizScrollBar.cpp -- the horizontal bar.
#include "tui/widgets/HorizScrollBar.h"

#include "tui/screen/ScreenConstants.h"

namespace {

// Lays the scroll bar out along one screen line. The constructor gives a bar without a rectangle
// its layout sizes and puts the bar on a placed owner's bottom line. The overrides turn a cell
// index into a screen column, a column back into an index, and the bar's length into its page
// size. Every length change, through placement or setBarLength, ends in updateThumb so the thumb
// follows the new length.
const uint32_t kShortestBar = 4;

}  // namespace

HorizScrollBar::HorizScrollBar(ObjetEcran* givenOwner, uintptr_t givenTotal,
                               uintptr_t givenPosition, bool shares, const ZoneEcran& givenZone,
                               CouleursEcran* givenColours)
    : ScrollBar(givenOwner, givenTotal, givenPosition, shares, givenZone, givenColours)
{
    // A zone of {1, 1, 0, 0} has x2 below x1 and means no rectangle was given, so the bar is one
    // line high and at least four cells wide.
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    if (givenZone == kEmpty) {
        setGrowWeights(kWeightNormal, kWeightFixed);
        minHeight = maxHeight = preferredHeight = 1;
        minWidth = kShortestBar;
        preferredWidth = preferredLengthFor(givenTotal);
    }
    if (isPlaced(givenOwner)) {
        const ZoneEcran& area = givenOwner->getZone();
        zone.y1 = zone.y2 = area.y2;
        zone.x1 = area.x1;
        zone.x2 = area.x2;
    }
    updateThumb();
}

HorizScrollBar::~HorizScrollBar() {}

void HorizScrollBar::placeHorizontally(int column, int width)
{
    ObjetEcran::placeHorizontally(column, width);
    // A negative or zero width gives length 0.
    setBarLength(width > 0 ? (uint32_t)width : 0);
}

void HorizScrollBar::setBarLength(uint32_t length)
{
    if (length > kScrollBarLongest)
        length = kScrollBarLongest;
    // Length 0 gives x2 = x1 - 1, an empty zone whose page size is 0.
    zone.x2 = zone.x1 + (int)length - 1;
    updateThumb();
}

uint32_t HorizScrollBar::getPageSize()
{
    return zone.x2 >= zone.x1 ? (uint32_t)(zone.x2 - zone.x1 + 1) : 0;
}

void HorizScrollBar::cellAt(uint32_t index, int* column, int* line)
{
    ZoneEcran area = getScreenZone();
    *column = area.x1 + (int)index;
    *line = area.y1;
}

uint32_t HorizScrollBar::firstArrowSymbol() { return kSymbolArrowLeft; }
uint32_t HorizScrollBar::lastArrowSymbol() { return kSymbolArrowRight; }
int32_t HorizScrollBar::lineBackKey() { return kKeyLeft; }
int32_t HorizScrollBar::lineForwardKey() { return kKeyRight; }
int32_t HorizScrollBar::pageBackKey() { return kKeyHome; }
int32_t HorizScrollBar::pageForwardKey() { return kKeyEnd; }

int HorizScrollBar::pointerIndex(int column, int)
{
    // Column x1 gives index 0; columns left of the bar give negative indexes.
    return column - getScreenZone().x1;
}
