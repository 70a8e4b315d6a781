// ArrayStub.h -- stand-in for the program's arrays until they land; removed
// then. Only the operations this layer uses.
#ifndef TARVELKIT_LINUX_ARRAY_STUB_H
#define TARVELKIT_LINUX_ARRAY_STUB_H

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"

template <class T, class TC>
class BasicArray
{
public:
    // Starts with no storage; the first add allocates it.
    BasicArray() : count(0), capacity(0), items(nullptr) {}
    virtual ~BasicArray() { removeAll(); }
    size_t getSize() const { return count; }
    T& operator[](size_t index) { return items[index]; }
    const T& operator[](size_t index) const { return items[index]; }
    // When full, capacity grows to twice plus four (0, 4, 12, 28, ...). Values are copied by
    // assignment into reallocated raw memory, so T is handled as plain data with no constructors
    // run.
    void add(TC& value)
    {
        if (count == capacity) {
            capacity = capacity * 2 + 4;
            items = (T*)reallocMemory(items, capacity * sizeof(T));
        }
        items[count++] = value;
    }
    // An index at or past the end is ignored. Later elements shift down one by memmove, and
    // removing the last element releases the storage as well.
    void remove(size_t index)
    {
        if (index >= count)
            return;
        memmove(items + index, items + index + 1, (count - index - 1) * sizeof(T));
        if (--count == 0)
            removeAll();
    }
    // Frees the storage without running element destructors; StringArray frees each of its strings
    // itself before calling this.
    void removeAll() { free(items); items = nullptr; count = capacity = 0; }

private:
    size_t count;
    size_t capacity;
    T* items;
};

// Holds its own copy of each added string and frees that copy on remove, removeAll or destruction.
class StringArray
{
public:
    StringArray() {}
    virtual ~StringArray() { removeAll(); }
    size_t getSize() const { return items.getSize(); }
    char*& operator[](size_t index) { return items[index]; }
    void add(const char* text) { char* copy = duplicateString(text); items.add(copy); }
    // Appends a copy, moves each cell from index to the old end up one, then places the copy at
    // index; inserting x into [a, b, c] at 1 gives [a, x, b, c].
    void insert(const char* text, size_t index)
    {
        add(text);
        char* copy = items[getSize() - 1];
        for (size_t i = getSize() - 1; i > index; --i)
            items[i] = items[i - 1];
        items[index] = copy;
    }
    void remove(size_t index) { if (index < getSize()) { free(items[index]); items.remove(index); } }
    void removeAll() { for (size_t i = 0; i < getSize(); ++i) free(items[i]); items.removeAll(); }
    // Searches from first onward and returns getSize() when nothing matches. A null text never
    // matches, and null cells are passed over.
    size_t find(const char* text, size_t first) const
    {
        if (text == nullptr)
            return getSize();
        for (size_t i = first; i < getSize(); ++i)
            if (items[i] != nullptr && strcmp(items[i], text) == 0)
                return i;
        return getSize();
    }

private:
    BasicArray<char*, char* const> items;
};

#endif
