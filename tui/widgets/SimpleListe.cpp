// SimpleListe.cpp -- moving the one choice of a single-choice list.
#include "tui/widgets/SimpleListe.h"

SimpleListe::~SimpleListe() {}

// Only the two items concerned are drawn again, unless the view moved.
void SimpleListe::setCurrentItem(size_t index)
{
    if (index >= items.getSize() || index == current)
        return;
    size_t former = current;
    current = index;
    drawMovedCurrent(former, scrollToCurrentItem());
}

int SimpleListe::getItemState(size_t index)
{
    return index == current ? kItemCurrentSelected : kItemPlain;
}
