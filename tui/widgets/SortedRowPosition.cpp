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

// The rows equal to text form one run around a position; a directory of
// many files of one size or one date makes that run nearly every row, so
// its ends are found by doubling steps, then halving, not row by row.

// The first index from "from" on, below high, whose cell differs.
size_t runEnd(char const* const* cells, size_t from, size_t high, const char* text, bool exact)
{
    if (from >= high || !sameText(cells[from], text, exact))
        return from;
    size_t equal = from;   // the last index known equal
    size_t differs = high; // the first index known to differ, or high
    for (size_t step = 1; high - equal > step; step *= 2) {
        if (!sameText(cells[equal + step], text, exact)) {
            differs = equal + step;
            break;
        }
        equal += step;
    }
    while (differs - equal > 1) {
        size_t middle = equal + (differs - equal) / 2;
        if (sameText(cells[middle], text, exact))
            equal = middle;
        else
            differs = middle;
    }
    return differs;
}

// The first index of the run of equal cells that ends just before "to",
// not below low; "to" itself when the cell before it differs.
size_t runStart(char const* const* cells, size_t low, size_t to, const char* text, bool exact)
{
    if (to <= low || !sameText(cells[to - 1], text, exact))
        return to;
    size_t equal = to - 1; // the first index known equal
    size_t start = low;    // one past the last index known to differ, or low
    for (size_t step = 1; equal - low >= step; step *= 2) {
        if (!sameText(cells[equal - step], text, exact)) {
            start = equal - step + 1;
            break;
        }
        equal -= step;
    }
    while (equal > start) {
        size_t middle = start + (equal - start) / 2;
        if (sameText(cells[middle], text, exact))
            equal = middle;
        else
            start = middle + 1;
    }
    return equal;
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
            high = runEnd(cells, position, high, text, exact);
            low = runStart(cells, low, position, text, exact);
            if (low >= high)
                break;
        }
        if (low >= high)
            break;
    }
    return position;
}
