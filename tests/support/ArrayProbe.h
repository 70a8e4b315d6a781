// ArrayProbe.h -- lets the tests of the growable arrays read the capacity
// and check the invariants that the arrays keep behind their interface.
#ifndef TARVELKIT_TESTS_SUPPORT_ARRAY_PROBE_H
#define TARVELKIT_TESTS_SUPPORT_ARRAY_PROBE_H

#include <cstddef>
#include <string>

// Wraps any array class A of the family.
template <class A>
class ArrayProbe : public A
{
public:
    size_t getCapacity() const { return this->capacity; }

    // Empty when the array keeps its invariants, else what is wrong: count
    // within the capacity, a buffer exactly when the capacity is not 0,
    // zero bytes past the count.
    std::string invariantFault() const
    {
        if (this->count > this->capacity)
            return "count above capacity";
        if ((this->items == nullptr) != (this->capacity == 0))
            return "buffer and capacity disagree";
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(this->items + this->count);
        const unsigned char* end = reinterpret_cast<const unsigned char*>(this->items + this->capacity);
        for (; bytes < end; ++bytes)
            if (*bytes != 0)
                return "a cell past the count is not zero";
        return std::string();
    }
};

#endif
