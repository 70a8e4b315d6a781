// ArraysStub.h -- stand-in for the program's growable arrays until they
// land: only what the interface's help-context stack uses.
#ifndef TARVELKIT_FOUNDATION_ARRAYS_STUB_H
#define TARVELKIT_FOUNDATION_ARRAYS_STUB_H

#include <cstddef>
#include <cstdlib>

#include "foundation/Allocation.h"

// Elements are held in one block from reallocMemory and moved by plain assignment; add takes a TC
// reference, so StringArray can pass its char* through a const reference.
template <class T, class TC>
class BasicArray
{
public:
    BasicArray() : count(0), items(nullptr) {}
    // Only the block is freed; whatever the elements point to stays with the owner, which is why
    // StringArray frees its texts itself.
    virtual ~BasicArray()
    {
        if (items != nullptr)
            free(items);
    }
    size_t getSize() const { return count; }
    const T& operator[](size_t index) const { return items[index]; }
    T& operator[](size_t index) { return items[index]; }
    // The block grows by exactly one element on each call, so n adds make n reallocations;
    // reallocMemory never returns null.
    void add(TC& value)
    {
        items = (T*)reallocMemory(items, (count + 1) * sizeof(T));
        items[count++] = value;
    }
    // An index past the end is ignored. Later elements move down one place, and the block is not
    // shrunk.
    void remove(size_t index)
    {
        if (index >= count)
            return;
        for (size_t i = index; i + 1 < count; ++i)
            items[i] = items[i + 1];
        --count;
    }

private:
    // Declared but not defined, so copying an array does not build.
    BasicArray(const BasicArray&);
    size_t count;
    T* items;
};

class StringArray
{
public:
    StringArray() {}
    // Removing from the last entry frees each text without shifting the rest.
    ~StringArray()
    {
        while (texts.getSize() != 0)
            remove(texts.getSize() - 1);
    }
    size_t getSize() const { return texts.getSize(); }
    char* operator[](size_t index) const { return texts[index]; }
    // A null text is stored as a null entry, because duplicateString returns null for it.
    void add(const char* text)
    {
        char* copy = duplicateString(text);
        texts.add(copy);
    }
    void remove(size_t index)
    {
        if (index >= texts.getSize())
            return;
        char* text = texts[index];
        texts.remove(index);
        if (text != nullptr)
            free(text);
    }

private:
    BasicArray<char*, char* const> texts;
};

#endif
