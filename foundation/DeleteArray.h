// DeleteArray.h -- growable array of pointers that owns the objects: an
// object is deleted when its element is removed, replaced or destroyed.
#ifndef TARVELKIT_FOUNDATION_DELETE_ARRAY_H
#define TARVELKIT_FOUNDATION_DELETE_ARRAY_H

#include <cstddef>

#include "foundation/BasicArray.h"
#include "foundation/ExitFunctions.h"

// X must be complete where the array is created: one delete of X* runs the
// virtual destructor, X's own destructor, or just frees a plain record.
// Storing one object twice (in this array or in two) would delete it twice.
template <class X>
class DeleteArray : public BasicArray<X*, X* const>
{
public:
    DeleteArray() : pending(nullptr) {}
    // Deletes the objects, last element first, while this class's hooks are
    // still the ones called.
    ~DeleteArray() override { this->removeAll(); }

    // Never copied: two arrays would delete the same objects.
    DeleteArray(const DeleteArray&) = delete;
    DeleteArray& operator=(const DeleteArray&) = delete;

protected:
    void detachElement(size_t index) override
    {
        pending = this->items[index];
        this->items[index] = nullptr;
    }

    // After a crash the heap is not trusted: the object is only forgotten.
    void releaseDetached() override
    {
        if (!inSegmentationFault() && pending != nullptr)
            delete pending;
        pending = nullptr;
    }

private:
    // The element taken out of its cell and not yet deleted.
    X* pending;
};

#endif
