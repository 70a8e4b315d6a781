// MemoryQuery.h -- the system's answers that the memory budget rests on.
#ifndef TARVELKIT_HOST_MEMORY_QUERY_H
#define TARVELKIT_HOST_MEMORY_QUERY_H

#include <cstdint>

// The running system's answers; tests put their own in place.
class MemoryQuery
{
public:
    virtual ~MemoryQuery() {}
    // The free physical memory in bytes; false when the system does not
    // tell it.
    virtual bool freeMemoryBytes(uint64_t* bytes);
    // The process's data-size limit in bytes; false when there is none or
    // the system does not tell it.
    virtual bool dataLimitBytes(uint64_t* bytes);
    // The address space the process may still map, in bytes; false where
    // it bounds nothing (a 64-bit process maps more than any free memory).
    virtual bool addressSpaceLeftBytes(uint64_t* bytes);
};

// The system's own answers behind the members, one body per platform.
bool systemFreeMemoryBytes(uint64_t* bytes);
bool systemDataLimitBytes(uint64_t* bytes);
bool systemAddressSpaceLeftBytes(uint64_t* bytes);

#endif
