// StringArray.h -- growable array of owned character strings: duplicated on
// entry, freed on removal; exact, case-blind and sorted lookups.
#ifndef TARVELKIT_FOUNDATION_STRING_ARRAY_H
#define TARVELKIT_FOUNDATION_STRING_ARRAY_H

#include <cstddef>

#include "foundation/VirtualArray.h"

// Elements may be null: a null text handed in, cells skipped past the end,
// and every text stored after a crash.
//
// Sorted order: strcasecmp, ties broken by strcmp, so two texts are equal
// only when byte for byte equal. A sorted array holds no null; its users
// insert at insertPosition and look up with findSorted.
class StringArray : public VirtualArray<char*, char const*>
{
public:
    StringArray();
    // Duplicates of n texts, in order.
    StringArray(size_t n, char const* const* texts);
    StringArray(const StringArray& other);
    // Frees every text, last first, while this class's hooks are still the
    // ones called.
    ~StringArray() override;

    StringArray& operator=(const StringArray& other);

    // Index of the first element from first on equal to text (strcmp), or
    // the count; null elements are skipped, a null text is never found.
    size_t find(const char* text, size_t first) const;
    // The same, letter case ignored.
    size_t findNoCase(const char* text, size_t first) const;
    // In sorted order, by bisection: an element equal to text, or the count.
    size_t findSorted(const char* text) const;
    // Where text (not null) belongs in sorted order.
    size_t insertPosition(const char* text) const;
    // Puts the texts in sorted order at once, nulls first: n texts added
    // and then sorted cost n log n, where n inserts at insertPosition
    // move n squared cells.
    void sort();

protected:
    char* copyElement(char const* const& source) override;
    void detachElement(size_t index) override;
    void releaseDetached() override;

private:
    // The text taken out of its cell and not yet freed.
    char* pending;
};

// In n texts held in sorted order: the index of one equal to text when the
// bisection meets it, else the number of texts before text (lower bound).
size_t sortedInsertPosition(size_t n, char const* const* texts, const char* text);

#endif
