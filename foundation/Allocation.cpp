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

void notEnoughMemory(size_t size)
{
    char text[128];
    formatString(text, sizeof(text), messageText(msgNotEnoughMemory), formatWord(size));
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

// The standard library asks for its spare buffers (a stable sort's) with
// the nothrow forms and gives them back through the sized delete above:
// both must come from this file, on the C library's heap. A refusal answers
// null here, as the caller of these forms expects, and is no stop.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    refuseAfterSegmentationFault();
    return size > kLargestBlock ? nullptr : malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
