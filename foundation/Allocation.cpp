// Allocation.cpp -- checked allocation and the program's global operators.
// Nothing here returns null: running out of memory is a fatal stop.
#include "foundation/Allocation.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "host/ProcessSignals.h"

// The largest block ever asked of the C library; larger requests fail at once.
static const size_t kLargestBlock = 0x7FFFFFBF;

// After a segmentation fault the heap may be what broke: the process ends
// silently rather than touch it.
static void refuseAfterSegmentationFault()
{
    if (inSegmentationFault())
        endProcessAtOnce(255);
}

[[noreturn]] static void notEnoughMemory(size_t size)
{
    char text[128];
    formatString(text, sizeof(text), messageText(msgNotEnoughMemory), (unsigned long)size);
    fatalError(text, 0, 1);
}

void* allocMemory(size_t size)
{
    refuseAfterSegmentationFault();
    if (size == 0)
        size = 1;
    void* block = size > kLargestBlock ? nullptr : malloc(size);
    if (block == nullptr)
        notEnoughMemory(size);
    return block;
}

void* reallocMemory(void* block, size_t size)
{
    refuseAfterSegmentationFault();
    if (size == 0)
        size = 1;
    void* moved = size > kLargestBlock ? nullptr : realloc(block, size);
    if (moved == nullptr)
        notEnoughMemory(size);
    return moved;
}

char* duplicateString(const char* text)
{
    refuseAfterSegmentationFault();
    if (text == nullptr)
        return nullptr;
    char* copy = strdup(text);
    if (copy == nullptr)
        notEnoughMemory(strlen(text));
    return copy;
}

void* operator new(size_t size) { return allocMemory(size); }
void* operator new[](size_t size) { return allocMemory(size); }
void operator delete(void* block) noexcept { if (block != nullptr) free(block); }
void operator delete[](void* block) noexcept { if (block != nullptr) free(block); }
void operator delete(void* block, size_t) noexcept { if (block != nullptr) free(block); }
void operator delete[](void* block, size_t) noexcept { if (block != nullptr) free(block); }
