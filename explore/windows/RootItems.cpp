// RootItems.cpp -- finding a root in a roots list.
#include "explore/windows/RootItems.h"

#include "foundation/NameCompare.h"
#include "tui/widgets/Liste.h"

size_t findRootItem(const Liste* list, const char* root)
{
    size_t count = list->getItemCount();
    for (size_t i = 0; i < count; ++i)
        if (compareNames(list->getItem(i), root, false))
            return i;
    return count;
}
