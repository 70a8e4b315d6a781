// MemoryQuery.h -- how sysinfo(2), getrlimit(2) and the process's memory
// map read as bytes.
#ifndef TARVELKIT_LINUX_MEMORY_QUERY_H
#define TARVELKIT_LINUX_MEMORY_QUERY_H

#include <cstdint>
#include <cstdio>
#include <sys/resource.h>

#include "host/MemoryQuery.h"

// Free memory counted in units of memUnit bytes (0 meaning bytes).
uint64_t freeMemoryInBytes(uint64_t freeRam, unsigned memUnit);

// A data-size limit: false for 0 and for RLIM_INFINITY, which both mean none.
bool dataLimitInBytes(rlim_t current, uint64_t* bytes);

// The bytes a process still may map, from its pointer size, what it maps
// now and its address-space limit (0 or RLIM_INFINITY meaning none). False
// for pointers wider than 32 bits: their space bounds nothing.
bool addressSpaceLeftInBytes(unsigned pointerBytes, uint64_t mappedBytes, rlim_t addressLimit,
                             uint64_t* bytes);

// The sum of the spans of a memory map in the form of /proc/self/maps (one
// "start-end ..." line per mapping, hexadecimal); false when no line reads.
bool sumMappedSpans(FILE* maps, uint64_t* bytes);

#endif
