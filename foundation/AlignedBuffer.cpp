// AlignedBuffer.cpp -- aligned blocks over the checked allocator.
#include "foundation/AlignedBuffer.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FoundationMessages.h"

static const size_t kLargestSize = 0x7FFFFFBE;
static const size_t kLargestBlock = 0x7FFFFFBF;

void* AlignedBuffer::allocate(size_t size, size_t alignment)
{
    release();
    raw_ = nullptr;
    aligned_ = nullptr;
    bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    if (!powerOfTwo || size > kLargestSize || alignment > kLargestBlock - size)
        fatalError(messageText(msgAlignedBufferRefused), kFatalCallTree, 1);

    // One byte less than the alignment is enough room to move the start
    // up to the next multiple.
    raw_ = allocMemory(size + alignment - 1);
    uintptr_t start = (uintptr_t)raw_;
    aligned_ = (void*)((start + alignment - 1) & ~(uintptr_t)(alignment - 1));
    return aligned_;
}

void AlignedBuffer::release()
{
    if (raw_ != nullptr && !inSegmentationFault())
        free(raw_);
    raw_ = nullptr;
    aligned_ = nullptr;
}
