// AlignedBufferStub.h -- stand-in for the aligned buffer until it lands;
// removed then.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_ALIGNED_BUFFER_STUB_H
#define TARVELKIT_FILESYSTEMS_DRIVER_ALIGNED_BUFFER_STUB_H

#include <cstddef>

// Owns one raw block and hands out an address inside it aligned as asked; the block is freed by
// release, by the next allocate, or on destruction.
class AlignedBuffer
{
public:
    AlignedBuffer() : raw_(nullptr), aligned_(nullptr) {}
    ~AlignedBuffer() { release(); }
    void* allocate(size_t size, size_t alignment);
    void release();
    void* data() const { return aligned_; }

private:
    // Copying is barred, since two copies would free the same block.
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    void* raw_;
    void* aligned_;
};

#endif
