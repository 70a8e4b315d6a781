// MemoryQuery.cpp -- the memory budget's questions to the running system.
#include "linux/MemoryQuery.h"

#include <sys/sysinfo.h>

uint64_t freeMemoryInBytes(uint64_t freeRam, unsigned memUnit)
{
    return memUnit != 0 ? freeRam * memUnit : freeRam;
}

bool dataLimitInBytes(rlim_t current, uint64_t* bytes)
{
    if (current == 0 || current == RLIM_INFINITY)
        return false;
    *bytes = (uint64_t)current;
    return true;
}

bool MemoryQuery::freeMemoryBytes(uint64_t* bytes)
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return false;
    *bytes = freeMemoryInBytes(info.freeram, info.mem_unit);
    return true;
}

bool MemoryQuery::dataLimitBytes(uint64_t* bytes)
{
    struct rlimit limit;
    return getrlimit(RLIMIT_DATA, &limit) == 0 && dataLimitInBytes(limit.rlim_cur, bytes);
}
