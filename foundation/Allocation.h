// Allocation.h -- allocation that ends the program instead of returning null.
#ifndef TARVELKIT_FOUNDATION_ALLOCATION_H
#define TARVELKIT_FOUNDATION_ALLOCATION_H

#include <cstddef>

// Returns a block of at least size bytes (0 is taken as 1); never null.
// Blocks are released with the C library's free.
void* allocMemory(size_t size);

// Returns the block resized; the block may move and may be null. Never null.
void* reallocMemory(void* block, size_t size);

// Ends the program as a refused allocation of size bytes does; for memory
// that was asked for elsewhere (another thread, a library's allocator).
[[noreturn]] void notEnoughMemory(size_t size);

// Returns an owned copy of text, or null when text is null.
char* duplicateString(const char* text);

#endif
