// MemoryQuery.cpp -- the memory budget's questions to the running system.
#include "host/MemoryQuery.h"

#include <windows.h>

// The record every Windows has, 9x too (the extended one came later).
static_assert(sizeof(MEMORYSTATUS) == (sizeof(void*) == 8 ? 56 : 32), "the memory status record");

bool systemFreeMemoryBytes(uint64_t* bytes)
{
    MEMORYSTATUS status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    *bytes = status.dwAvailPhys;
    return true;
}

// The system sets no data-size limit on a process.
bool systemDataLimitBytes(uint64_t* bytes)
{
    (void)bytes;
    return false;
}

// What the process's user-mode space still has unreserved: 2 or 4 GiB less
// what is mapped for a 32-bit process, far more than any memory for a
// 64-bit one.
bool systemAddressSpaceLeftBytes(uint64_t* bytes)
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return false;
    *bytes = status.ullAvailVirtual;
    return true;
}
