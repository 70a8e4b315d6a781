// AlignedBufferStub.cpp -- stand-in for the aligned buffer until it lands.
#include "filesystems/driver/AlignedBufferStub.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/Allocation.h"

void* AlignedBuffer::allocate(size_t size, size_t alignment)
{
    release();
    // The alignment - 1 extra bytes leave room for size bytes from the next aligned address; the
    // mask needs alignment to be a power of two. Example: raw at 0x1003 with alignment 16 gives
    // 0x1010.
    raw_ = allocMemory(size + alignment - 1);
    uintptr_t start = (uintptr_t)raw_;
    aligned_ = (void*)((start + alignment - 1) & ~(uintptr_t)(alignment - 1));
    return aligned_;
}

void AlignedBuffer::release()
{
    free(raw_);
    raw_ = nullptr;
    aligned_ = nullptr;
}
