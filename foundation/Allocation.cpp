// Allocation.cpp -- checked allocation and the program's global operators.
#include "foundation/Allocation.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"

static const size_t kLargestBlock = 0x7FFFFFBF;

[[noreturn]] static void notEnoughMemory(size_t size)
{
    char text[128];
    formatString(text, sizeof(text), messageText(msgNotEnoughMemory), (unsigned long)size);
    fatalError(text, 0, 1);
}

void* allocMemory(size_t size)
{
    if (inSegmentationFault())
        _Exit(255);
    if (size == 0)
        size = 1;
    void* block = size > kLargestBlock ? nullptr : malloc(size);
    if (block == nullptr)
        notEnoughMemory(size);
    return block;
}

void* reallocMemory(void* block, size_t size)
{
    if (inSegmentationFault())
        _Exit(255);
    if (size == 0)
        size = 1;
    void* moved = size > kLargestBlock ? nullptr : realloc(block, size);
    if (moved == nullptr)
        notEnoughMemory(size);
    return moved;
}

char* duplicateString(const char* text)
{
    if (inSegmentationFault())
        _Exit(255);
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
