// StringArray.cpp -- string ownership hooks and the lookups.
#include "foundation/StringArray.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"

StringArray::StringArray() : pending(nullptr) {}

StringArray::StringArray(size_t n, char const* const* texts) : pending(nullptr)
{
    initCopy(n, texts);
}

StringArray::StringArray(const StringArray& other) : VirtualArray(), pending(nullptr)
{
    initCopy(other.count, other.items);
}

StringArray::~StringArray()
{
    removeAll();
}

StringArray& StringArray::operator=(const StringArray& other)
{
    VirtualArray::operator=(other);
    return *this;
}

// After a crash nothing is allocated: null is stored instead.
char* StringArray::copyElement(char const* const& source)
{
    // A null source stays null.
    if (source == nullptr || inSegmentationFault())
        return nullptr;
    return duplicateString(source);
}

void StringArray::detachElement(size_t index)
{
    // The text is parked in pending and its cell cleared; releaseDetached frees it later.
    pending = items[index];
    items[index] = nullptr;
}

// After a crash the heap is not trusted: the text is only forgotten.
void StringArray::releaseDetached()
{
    if (pending != nullptr && !inSegmentationFault())
        free(pending);
    // pending is cleared in both cases, so the same text is not freed twice.
    pending = nullptr;
}

size_t StringArray::find(const char* text, size_t first) const
{
    if (text == nullptr)
        return count;
    // Null cells are stepped over, so strcmp never gets a null.
    for (size_t i = first; i < count; ++i)
        if (items[i] != nullptr && strcmp(items[i], text) == 0)
            return i;
    return count;
}

size_t StringArray::findNoCase(const char* text, size_t first) const
{
    if (text == nullptr)
        return count;
    for (size_t i = first; i < count; ++i)
        if (items[i] != nullptr && strcasecmp(items[i], text) == 0)
            return i;
    return count;
}

static int compareSorted(const char* a, const char* b)
{
    // Case is ignored first and bytes break ties: "ABC" and "abc" tie under strcasecmp, then
    // strcmp puts "ABC" first.
    int order = strcasecmp(a, b);
    return order != 0 ? order : strcmp(a, b);
}

// Bisection that stops on the first equal text it meets. found tells the
// two answers apart: the equal index, or the lower bound.
static size_t bisect(size_t n, char const* const* texts, const char* text, bool* found)
{
    size_t lo = 0;
    size_t hi = n;
    *found = false;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int order = compareSorted(text, texts[mid]);
        if (order == 0) {
            *found = true;
            return mid;
        }
        // Worked case over "a", "c", "e" looking for "d": mid 1 holds "c", smaller, so lo becomes
        // 2; mid 2 holds "e", larger with mid equal to lo, so the loop stops and returns 2, the
        // lower bound.
        if (order > 0) {
            lo = mid + 1;
        } else {
            if (mid == lo)
                break;
            hi = mid;
        }
    }
    return lo;
}

size_t StringArray::findSorted(const char* text) const
{
    if (text == nullptr)
        return count;
    bool found;
    size_t index = bisect(count, items, text, &found);
    // A lower bound is not a match, so it becomes the count.
    return found ? index : count;
}

size_t StringArray::insertPosition(const char* text) const
{
    return sortedInsertPosition(count, items, text);
}

// qsort's view of two cells of texts.
static int compareCells(const void* a, const void* b)
{
    const char* first = *static_cast<char* const*>(a);
    const char* second = *static_cast<char* const*>(b);
    if (first == nullptr || second == nullptr)
        return (first != nullptr) - (second != nullptr);
    return compareSorted(first, second);
}

void StringArray::sort()
{
    // Fewer than two cells are already in order.
    if (count > 1)
        qsort(items, count, sizeof(items[0]), compareCells);
}

size_t sortedInsertPosition(size_t n, char const* const* texts, const char* text)
{
    bool found;
    return bisect(n, texts, text, &found);
}
