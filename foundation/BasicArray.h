// BasicArray.h -- growable array of plain values: numbers, records, and
// pointers that the array does not own.
#ifndef TARVELKIT_FOUNDATION_BASIC_ARRAY_H
#define TARVELKIT_FOUNDATION_BASIC_ARRAY_H

#include <cstddef>

#include "foundation/VirtualArray.h"

template <class T, class TC>
class BasicArray : public VirtualArray<T, TC>
{
public:
    BasicArray() {}
    // Plain copies of n values, or of another array's elements: pointers
    // are shared, not owned.
    BasicArray(size_t n, TC const* values) { this->initCopy(n, values); }
    BasicArray(const BasicArray& other) : VirtualArray<T, TC>()
    {
        this->initCopy(other.count, other.items);
    }
    ~BasicArray() override {}

    BasicArray& operator=(const BasicArray& other)
    {
        VirtualArray<T, TC>::operator=(other);
        return *this;
    }

protected:
    // A record is copied through its own copy operation.
    T copyElement(TC const& source) override { return source; }
};

#endif
