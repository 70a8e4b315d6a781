// MemoryQuery.h -- how sysinfo(2) and getrlimit(2) answers read as bytes.
#ifndef TARVELKIT_LINUX_MEMORY_QUERY_H
#define TARVELKIT_LINUX_MEMORY_QUERY_H

#include <cstdint>
#include <sys/resource.h>

#include "host/MemoryQuery.h"

// Free memory counted in units of memUnit bytes (0 meaning bytes).
uint64_t freeMemoryInBytes(uint64_t freeRam, unsigned memUnit);

// A data-size limit: false for 0 and for RLIM_INFINITY, which both mean none.
bool dataLimitInBytes(rlim_t current, uint64_t* bytes);

#endif
