// AlignedBuffer.h -- a memory block whose usable start is aligned, for
// transfers between memory and devices (copy buffers, cluster buffers).
#ifndef TARVELKIT_FOUNDATION_ALIGNED_BUFFER_H
#define TARVELKIT_FOUNDATION_ALIGNED_BUFFER_H

#include <cstddef>

class AlignedBuffer
{
public:
    AlignedBuffer() : raw_(nullptr), aligned_(nullptr) {}
    ~AlignedBuffer() { release(); }

    // Returns size usable bytes starting at a multiple of alignment, valid
    // until release or the next allocate (which gives the old block back).
    // Never fails: an alignment that is not a power of two, a size above
    // 0x7fffffbe or size + alignment above 0x7fffffbf ends the program, as
    // does exhausted memory.
    void* allocate(size_t size, size_t alignment);

    // Frees the block; frees nothing while a segmentation fault is handled.
    void release();

    void* data() const { return aligned_; }

private:
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    void* raw_;
    void* aligned_;
};

#endif
