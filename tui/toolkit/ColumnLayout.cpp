// ColumnLayout.cpp -- the column: overlay across, distribution down.
#include "tui/toolkit/ColumnLayout.h"

#include "tui/toolkit/Groupe.h"
#include "tui/toolkit/StackDistribution.h"

uint32_t ColumnLayout::computeMinWidth()
{
    return overlayMinWidth();
}

uint32_t ColumnLayout::computePreferredWidth()
{
    return overlayPreferredWidth();
}

uint32_t ColumnLayout::computeMinHeight()
{
    // An absent or childless group falls back to Layout's own minimum. Otherwise the children's
    // heights are stacked, with the same true flag that distributeChildren gets below.
    if (group == nullptr || group->getChildCount() == 0)
        return Layout::computeMinHeight();
    return stackedMinimum(group, true);
}

uint32_t ColumnLayout::computePreferredHeight()
{
    if (group == nullptr || group->getChildCount() == 0)
        return Layout::computePreferredHeight();
    return stackedPreferred(group, true);
}

void ColumnLayout::placeChildrenHorizontally(int column, int width)
{
    overlayPlaceHorizontally(column, width);
}

void ColumnLayout::placeChildrenVertically(int line, int height)
{
    // The group's own line and height are set first. The children are then distributed down that
    // height, so the two steps cannot be swapped.
    plainPlaceVertically(line, height);
    if (group != nullptr)
        distributeChildren(group, true);
}
