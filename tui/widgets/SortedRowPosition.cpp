// SortedRowPosition.cpp -- narrowing the run of equal rows column by column.
#include "tui/widgets/SortedRowPosition.h"

#include <cstring>
#include <strings.h>

namespace {

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

bool sameText(const char* a, const char* b, bool exact)
{
    a = orEmpty(a);
    b = orEmpty(b);
    return exact ? strcmp(a, b) == 0 : strcasecmp(a, b) == 0;
}

}  // namespace

// Each sort column narrows [low, high) to the rows whose text in it equals
// the new row's; the position found in the last column compared is the
// answer. The exact pass runs only when rows equal ignoring case remain.
size_t findSortedRowPosition(const char* const* rowTexts, const StringArray* const* columns,
                             size_t sortCount, const size_t* sortColumns)
{
    if (columns == nullptr)
        return 0;
    size_t rows = columns[0]->getSize();
    if (sortCount == 0)
        return rows;
    size_t low = 0;
    size_t high = rows;
    size_t position = rows;
    for (int pass = 0; pass < 2; ++pass) {
        bool exact = pass == 1;
        for (size_t k = 0; k < sortCount; ++k) {
            const StringArray& items = *columns[sortColumns[k]];
            const char* text = orEmpty(rowTexts[sortColumns[k]]);
            char const* const* cells = items.getItems();
            position = low + sortedInsertPosition(high - low, cells + low, text);
            size_t end = position;
            while (end < high && sameText(cells[end], text, exact))
                ++end;
            high = end;
            size_t start = position;
            while (start > low && sameText(cells[start - 1], text, exact))
                --start;
            low = start;
            if (low >= high)
                break;
        }
        if (low >= high)
            break;
    }
    return position;
}
