// MemoryBudget.cpp -- the memory budget of large buffers.
#include "foundation/MemoryBudget.h"

static const uint64_t kNoLimit = 0x7FFFFFFFFFFFFFFFull;
static const uint64_t kLargestCount = 0x7FFFFFBF;

uint64_t memoryTaken;
uint64_t memoryLimit = kNoLimit;

static MemoryQuery systemQuery;
static MemoryQuery* currentQuery = &systemQuery;

void setMemoryQuery(MemoryQuery* query)
{
    currentQuery = query != nullptr ? query : &systemQuery;
}

void reserveMemory(uint64_t bytes)
{
    memoryTaken += bytes;
}

void releaseMemory(uint64_t bytes)
{
    memoryTaken = bytes < memoryTaken ? memoryTaken - bytes : 0;
}

void setMemoryLimit(uint64_t bytes)
{
    memoryLimit = (int64_t)bytes < 0 ? kNoLimit : bytes;
}

uint64_t availableMemory()
{
    uint64_t bytes = 0;
    if (!currentQuery->freeMemoryBytes(&bytes))
        bytes = 0;
    uint64_t limit;
    if (currentQuery->dataLimitBytes(&limit) && limit < bytes)
        bytes = limit;
    // A 32-bit process on a machine with more free memory than it can map
    // would be promised buffers it cannot allocate.
    if (currentQuery->addressSpaceLeftBytes(&limit) && limit < bytes)
        bytes = limit;
    if (memoryLimit < bytes)
        bytes = memoryLimit;
    return bytes > memoryTaken ? bytes - memoryTaken : 0;
}

int32_t countItemsThatFit(uint32_t itemSize)
{
    uint64_t count = availableMemory() / itemSize;
    return (int32_t)(count < kLargestCount ? count : kLargestCount);
}
