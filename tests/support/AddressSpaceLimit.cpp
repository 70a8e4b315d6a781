// AddressSpaceLimit.cpp -- the cap over the size the process maps now.
#include "support/AddressSpaceLimit.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

bool limitAddressSpace(uint64_t room)
{
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return false;
    // The first field of /proc/self/statm is the total size mapped, in pages.
    bool read = fscanf(statm, "%ld", &pages) == 1;
    fclose(statm);
    if (!read)
        return false;
    struct rlimit limit;
    // The soft and hard caps are equal. For example, 2000 pages of 4096 bytes with 16 MiB of room
    // gives 8,192,000 + 16,777,216 bytes.
    limit.rlim_cur = limit.rlim_max = (rlim_t)pages * sysconf(_SC_PAGESIZE) + room;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

bool addressSpaceLimitHolds()
{
    // -1 means not yet tested. Later calls return the first answer without forking again.
    static int holds = -1;
    if (holds >= 0)
        return holds == 1;
    pid_t child = fork();
    if (child == 0) {
        // The child allows 16 MiB more and then asks for 64 MiB. It exits 0 only when that
        // allocation is refused. A failed fork or an abnormal exit counts as false.
        if (!limitAddressSpace(16 << 20))
            _exit(1);
        void* block = malloc(64 << 20);
        _exit(block == nullptr ? 0 : 1);
    }
    int status = 0;
    holds = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0;
    return holds == 1;
}
