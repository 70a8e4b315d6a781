// RootItems.h -- finding a root in the choosers' roots lists.
#ifndef TARVELKIT_EXPLORE_WINDOWS_ROOT_ITEMS_H
#define TARVELKIT_EXPLORE_WINDOWS_ROOT_ITEMS_H

#include <cstddef>

class Liste;

// The index of the first item that names root (compareNames with case),
// or the item count.
size_t findRootItem(const Liste* list, const char* root);

#endif
