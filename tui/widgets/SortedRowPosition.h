// SortedRowPosition.h -- where a row of texts belongs among rows kept
// sorted by some of their columns.
#ifndef TARVELKIT_TUI_WIDGETS_SORTED_ROW_POSITION_H
#define TARVELKIT_TUI_WIDGETS_SORTED_ROW_POSITION_H

#include <cstddef>

#include "foundation/StringArray.h"

// rowTexts holds one text per column; columns[c] the items of column c,
// all of the same count. The sort columns are compared in turn, first
// ignoring case, then, among the rows equal ignoring case, exactly.
// Without sort columns the row goes at the end.
size_t findSortedRowPosition(const char* const* rowTexts, const StringArray* const* columns,
                             size_t sortCount, const size_t* sortColumns);

#endif
