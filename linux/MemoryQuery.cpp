// MemoryQuery.cpp -- the memory budget's questions to the running system.
#include "linux/MemoryQuery.h"

#include <sys/sysinfo.h>

// A 32-bit process has 3 GiB of user space under a 32-bit kernel and 4 GiB
// under a 64-bit one; the budget counts on the smaller.
static const uint64_t kUserSpace32 = 3ull << 30;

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

bool addressSpaceLeftInBytes(unsigned pointerBytes, uint64_t mappedBytes, rlim_t addressLimit,
                             uint64_t* bytes)
{
    if (pointerBytes > 4)
        return false;
    uint64_t space = kUserSpace32;
    if (addressLimit != 0 && addressLimit != RLIM_INFINITY && (uint64_t)addressLimit < space)
        space = (uint64_t)addressLimit;
    *bytes = mappedBytes < space ? space - mappedBytes : 0;
    return true;
}

bool sumMappedSpans(FILE* maps, uint64_t* bytes)
{
    uint64_t total = 0;
    bool read = false;
    unsigned long long start;
    unsigned long long end;
    while (fscanf(maps, "%llx-%llx", &start, &end) == 2) {
        read = true;
        if (end > start)
            total += end - start;
        // The rest of the line: rights, offset, device, inode, a path.
        int c;
        do
            c = getc(maps);
        while (c != EOF && c != '\n');
    }
    *bytes = total;
    return read;
}

bool systemFreeMemoryBytes(uint64_t* bytes)
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return false;
    *bytes = freeMemoryInBytes(info.freeram, info.mem_unit);
    return true;
}

bool systemDataLimitBytes(uint64_t* bytes)
{
    struct rlimit limit;
    return getrlimit(RLIMIT_DATA, &limit) == 0 && dataLimitInBytes(limit.rlim_cur, bytes);
}

bool systemAddressSpaceLeftBytes(uint64_t* bytes)
{
    if (sizeof(void*) > 4)
        return false;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return false;
    uint64_t mapped = 0;
    bool read = sumMappedSpans(maps, &mapped);
    fclose(maps);
    struct rlimit limit;
    rlim_t addressLimit = getrlimit(RLIMIT_AS, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
    return read && addressSpaceLeftInBytes(sizeof(void*), mapped, addressLimit, bytes);
}
