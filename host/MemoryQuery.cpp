// MemoryQuery.cpp -- the memory budget's questions, put to the running system.
#include "host/MemoryQuery.h"

bool MemoryQuery::freeMemoryBytes(uint64_t* bytes)
{
    return systemFreeMemoryBytes(bytes);
}

bool MemoryQuery::dataLimitBytes(uint64_t* bytes)
{
    return systemDataLimitBytes(bytes);
}

bool MemoryQuery::addressSpaceLeftBytes(uint64_t* bytes)
{
    return systemAddressSpaceLeftBytes(bytes);
}
