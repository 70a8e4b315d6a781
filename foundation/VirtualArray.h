// VirtualArray.h -- root of the program's growable arrays: one heap block of
// cells and every operation; three hooks say what an element's owner does.
#ifndef TARVELKIT_FOUNDATION_VIRTUAL_ARRAY_H
#define TARVELKIT_FOUNDATION_VIRTUAL_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"

// Element types that may be looked up by value with VirtualArray::find.
// A module that needs find for one of its own pointer types specialises
// this next to that type's declaration.
template <class T>
struct ArrayFindByValue
{
    static const bool value = false;
};
template <> struct ArrayFindByValue<unsigned char> { static const bool value = true; };
template <> struct ArrayFindByValue<unsigned short> { static const bool value = true; };
template <> struct ArrayFindByValue<unsigned int> { static const bool value = true; };
template <> struct ArrayFindByValue<unsigned long> { static const bool value = true; };
template <> struct ArrayFindByValue<bool> { static const bool value = true; };

// T is the element type; TC the constant form in which callers hand values
// in (T const, or char const* for char*).
//
// Invariants, outside crash mode: count <= capacity; items is null exactly
// when capacity is 0; the cells from count to capacity - 1 are zero bytes,
// so cells skipped past the end read as zero elements. The buffer is freed
// whenever the array becomes empty, and the capacity never shrinks else.
//
// Cells are raw memory: shifting and moving copy bytes, so an element's
// ownership travels with its cell and no hook runs for it.
template <class T, class TC>
class VirtualArray
{
public:
    VirtualArray() : count(0), capacity(0), items(nullptr) {}
    // Only the empty hooks of this class are seen here; derived classes that
    // own their elements empty the array in their own destructor.
    virtual ~VirtualArray() { removeAll(); }

    VirtualArray(const VirtualArray&) = delete;

    size_t getSize() const { return count; }
    // Null while nothing is stored.
    T* getItems() const { return items; }
    // No check: the caller passes an index below the count.
    T& operator[](size_t index) { return items[index]; }
    const T& operator[](size_t index) const { return items[index]; }

    void reserve(size_t n) { grow(n); }

    // The value is copied before the array changes, so a cell of this very
    // array may be passed even when the buffer moves.
    void add(TC const& value)
    {
        T held = copyElement(value);
        grow(sum(count, 1));
        items[count] = held;
        ++count;
    }

    void addItems(TC const* values, size_t n)
    {
        if (n == 0)
            return;
        // values may lie in this array's own buffer: read them at the same
        // offset once the buffer has grown.
        size_t offset = 0;
        bool inside = contains(values, &offset);
        grow(sum(count, n));
        if (inside)
            values = items + offset;
        for (size_t i = 0; i < n; ++i) {
            T held = copyElement(values[i]);
            items[count] = held;
            ++count;
        }
    }

    // Elements first .. first + n - 1 of other, clipped to its end. Other's
    // buffer is read afresh for each element after the growth, so adding an
    // array to itself doubles it.
    void addFrom(const VirtualArray& other, size_t first, size_t n)
    {
        if (first >= other.count || n == 0)
            return;
        if (n > other.count - first)
            n = other.count - first;
        grow(sum(count, n));
        for (size_t i = 0; i < n; ++i) {
            T held = copyElement(other.items[first + i]);
            items[count] = held;
            ++count;
        }
    }

    void addAll(const VirtualArray& other) { addFrom(other, 0, other.count); }

    // Past the end, the array is extended with zero elements up to index.
    void insert(TC const& value, size_t index)
    {
        T held = copyElement(value);
        if (index < count) {
            grow(sum(count, 1));
            memmove(static_cast<void*>(items + index + 1), items + index,
                    (count - index) * sizeof(T));
            memset(static_cast<void*>(items + index), 0, sizeof(T));
            ++count;
        } else {
            grow(sum(index, 1));
            count = index + 1;
        }
        items[index] = held;
    }

    // The old element is released only once the new one is stored.
    void setAt(TC const& value, size_t index)
    {
        T held = copyElement(value);
        if (index < count) {
            detachElement(index);
            items[index] = held;
            releaseDetached();
        } else {
            grow(sum(index, 1));
            items[index] = held;
            count = index + 1;
        }
    }

    // Cells first .. first + n - 1 each receive their own copy of value.
    // With n 0 and first past 0 the capacity still grows.
    void fill(TC const& value, size_t n, size_t first)
    {
        size_t end = sum(first, n);
        if (end == 0)
            return;
        if (n == 0) {
            grow(end);
            return;
        }
        // value may be a cell that the growth moves or that this fill
        // replaces and releases: copy it into the first cell, then copy
        // every later cell from that one, which this fill never touches again.
        T held = copyElement(value);
        grow(end);
        storeFilled(first, held);
        for (size_t i = first + 1; i < end; ++i) {
            held = copyElement(items[first]);
            storeFilled(i, held);
        }
    }

    // An index at or past the count is ignored and calls no hook. The
    // element is released only once the array is consistent without it.
    void remove(size_t index)
    {
        if (index >= count)
            return;
        detachElement(index);
        if (index + 1 < count)
            memmove(static_cast<void*>(items + index), items + index + 1,
                    (count - index - 1) * sizeof(T));
        --count;
        if (count == 0)
            removeAll();
        else
            memset(static_cast<void*>(items + count), 0, sizeof(T));
        releaseDetached();
    }

    // Releases from the last element to the first, each once the count no
    // longer includes it. In crash mode nothing is released or freed: the
    // buffer is only forgotten and the count kept.
    void removeAll()
    {
        if (!inSegmentationFault()) {
            while (count != 0) {
                --count;
                detachElement(count);
                releaseDetached();
            }
            if (items != nullptr)
                free(items);
        }
        items = nullptr;
        capacity = 0;
    }

    // Moves up to n elements from first on, as raw cells, in front of the
    // cell at index d of destination (which may be this array). Within one
    // array, a destination inside or just after the range changes nothing.
    void moveTo(size_t first, VirtualArray& destination, size_t d, size_t n)
    {
        if (first >= count || n == 0)
            return;
        size_t m = n < count - first ? n : count - first;
        size_t end = first + m;
        bool same = &destination == this;
        if (same && first <= d && d <= end)
            return;

        if (d < destination.count) {
            destination.grow(sum(destination.count, m));
            memmove(static_cast<void*>(destination.items + d + m), destination.items + d,
                    (destination.count - d) * sizeof(T));
            destination.count += m;
            if (same && d < first) {
                first += m;
                end += m;
            }
        } else {
            destination.grow(sum(d, m));
            destination.count = d + m;
        }
        // Within one array the gap never overlaps the range, which lies
        // wholly before it or wholly after it.
        memcpy(static_cast<void*>(destination.items + d), items + first, m * sizeof(T));
        if (end < count)
            memmove(static_cast<void*>(items + first), items + end, (count - end) * sizeof(T));

        count -= m;
        if (count == 0)
            removeAll();
        else
            memset(static_cast<void*>(items + count), 0, m * sizeof(T));
    }

    void moveOneTo(size_t first, VirtualArray& destination, size_t d)
    {
        moveTo(first, destination, d, 1);
    }
    void move(size_t first, size_t d, size_t n) { moveTo(first, *this, d, n); }
    void moveOne(size_t first, size_t d) { move(first, d, 1); }

    // Old elements go through this array's hooks; the other's are copied
    // through this array's copyElement.
    VirtualArray& operator=(const VirtualArray& other)
    {
        if (&other == this)
            return *this;
        removeAll();
        initCopy(other.count, other.items);
        return *this;
    }

    // Index of the first element equal to value, or the count. Only for the
    // element types that ArrayFindByValue names.
    template <class U = T, typename std::enable_if<ArrayFindByValue<U>::value, int>::type = 0>
    size_t find(TC const& value) const
    {
        for (size_t i = 0; i < count; ++i)
            if (items[i] == value)
                return i;
        return count;
    }

protected:
    // Returns what to store for a value entering a cell.
    virtual T copyElement(TC const& source) = 0;
    // Takes the element at index out of its cell, to be released next.
    virtual void detachElement(size_t /*index*/) {}
    // Releases what detachElement took.
    virtual void releaseDetached() {}

    // For constructors on a fresh object and operator= after removeAll:
    // forgets the buffer without freeing it, then copies n values in turn.
    void initCopy(size_t n, TC const* values)
    {
        count = 0;
        capacity = 0;
        items = nullptr;
        grow(n);
        for (size_t i = 0; i < n; ++i) {
            T held = copyElement(values[i]);
            items[count] = held;
            ++count;
        }
    }

    // Capacity for at least n cells: a multiple of 4 up to 4 cells, of 16
    // up to 1024, of 256 beyond. New cells are zeroed.
    void grow(size_t n)
    {
        if (capacity >= n)
            return;
        size_t step = n <= 4 ? 4 : n <= 1024 ? 16 : 256;
        size_t largest = SIZE_MAX / sizeof(T) - step;
        if (n > largest) {
            // Cannot be expressed in bytes: let the allocator stop the
            // program with its out-of-memory message.
            items = static_cast<T*>(reallocMemory(items, SIZE_MAX));
            return;
        }
        size_t rounded = (n + step - 1) / step * step;
        items = static_cast<T*>(reallocMemory(items, rounded * sizeof(T)));
        memset(static_cast<void*>(items + capacity), 0, (rounded - capacity) * sizeof(T));
        capacity = rounded;
    }

    size_t count;
    size_t capacity;
    T* items;

private:
    // A cell count past the address space, which grow refuses, in place of
    // a sum that would wrap round.
    static size_t sum(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

    bool contains(TC const* values, size_t* offset) const
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(values);
        uintptr_t start = reinterpret_cast<uintptr_t>(items);
        if (items == nullptr || address < start || address >= start + capacity * sizeof(T))
            return false;
        *offset = (address - start) / sizeof(T);
        return true;
    }

    void storeFilled(size_t index, const T& held)
    {
        if (index < count) {
            detachElement(index);
            items[index] = held;
            releaseDetached();
        } else {
            items[index] = held;
            count = index + 1;
        }
    }
};

#endif
