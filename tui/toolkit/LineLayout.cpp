// LineLayout.cpp -- the line: distribution across, overlay down.
#include "tui/toolkit/LineLayout.h"

#include "tui/toolkit/Groupe.h"
#include "tui/toolkit/StackDistribution.h"

uint32_t LineLayout::computeMinWidth()
{
    // A line with no children falls back to the group's default.
    if (group == nullptr || group->getChildCount() == 0)
        return Layout::computeMinWidth();
    return stackedMinimum(group, false);
}

uint32_t LineLayout::computePreferredWidth()
{
    if (group == nullptr || group->getChildCount() == 0)
        return Layout::computePreferredWidth();
    return stackedPreferred(group, false);
}

uint32_t LineLayout::computeMinHeight()
{
    // The children overlap vertically, so the line needs the largest of their heights and the
    // group's default.
    return overlayMinHeight();
}

uint32_t LineLayout::computePreferredHeight()
{
    return overlayPreferredHeight();
}

void LineLayout::placeChildrenHorizontally(int column, int width)
{
    // The group places itself plain first; then the width is shared among the children.
    plainPlaceHorizontally(column, width);
    if (group != nullptr)
        distributeChildren(group, false);
}

void LineLayout::placeChildrenVertically(int line, int height)
{
    // Every child gets the group's whole height.
    overlayPlaceVertically(line, height);
}
