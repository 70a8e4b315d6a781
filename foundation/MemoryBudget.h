// MemoryBudget.h -- how much memory large buffers may still take: the free
// physical memory, the data-size limit, the address space left to a 32-bit
// process, the configured limit, less what the budgeted buffers already hold.
#ifndef TARVELKIT_FOUNDATION_MEMORY_BUDGET_H
#define TARVELKIT_FOUNDATION_MEMORY_BUDGET_H

#include <cstdint>

#include "host/MemoryQuery.h"

extern uint64_t memoryTaken;
extern uint64_t memoryLimit;

// Budgeted buffers report what they take and give back; a release never
// takes the count below 0.
void reserveMemory(uint64_t bytes);
void releaseMemory(uint64_t bytes);

// The "max_mem_size=" limit; a value negative as signed 64-bit means none.
void setMemoryLimit(uint64_t bytes);

// Bytes that may still be taken, 0 at least.
uint64_t availableMemory();

// How many items of itemSize bytes (never 0) fit in availableMemory, at most
// the largest allocation (0x7FFFFFBF).
int32_t countItemsThatFit(uint32_t itemSize);

// Replaces the queries (null puts the system's back); the object must live
// as long as it is in place.
void setMemoryQuery(MemoryQuery* query);

#endif
