// AddressSpaceLimit.cpp -- the cap over the size the process maps now.
#include "support/AddressSpaceLimit.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

bool limitAddressSpace(uint64_t room)
{
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return false;
    bool read = fscanf(statm, "%ld", &pages) == 1;
    fclose(statm);
    if (!read)
        return false;
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = (rlim_t)pages * sysconf(_SC_PAGESIZE) + room;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}
