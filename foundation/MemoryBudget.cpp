// MemoryBudget.cpp -- the memory budget of large buffers (Linux form of
// availableMemory).
#include "foundation/MemoryBudget.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

static const uint64_t kNoLimit = 0x7FFFFFFFFFFFFFFFull;
static const uint64_t kLargestCount = 0x7FFFFFBF;

uint64_t memoryTaken;
uint64_t memoryLimit = kNoLimit;

static MemoryQuery systemQuery;
static MemoryQuery* currentQuery = &systemQuery;

int MemoryQuery::querySystemInfo(struct sysinfo* info)
{
    return sysinfo(info);
}

int MemoryQuery::queryDataLimit(struct rlimit* limit)
{
    return getrlimit(RLIMIT_DATA, limit);
}

void setMemoryQuery(MemoryQuery* query)
{
    currentQuery = query != nullptr ? query : &systemQuery;
}

void reserveMemory(uint64_t bytes)
{
    memoryTaken += bytes;
}

void releaseMemory(uint64_t bytes)
{
    memoryTaken = bytes < memoryTaken ? memoryTaken - bytes : 0;
}

void setMemoryLimit(uint64_t bytes)
{
    memoryLimit = (int64_t)bytes < 0 ? kNoLimit : bytes;
}

uint64_t availableMemory()
{
    uint64_t bytes = 0;
    struct sysinfo info;
    if (currentQuery->querySystemInfo(&info) == 0) {
        bytes = info.freeram;
        if (info.mem_unit != 0)
            bytes *= info.mem_unit;
    }
    struct rlimit limit;
    if (currentQuery->queryDataLimit(&limit) == 0 && limit.rlim_cur != 0
        && limit.rlim_cur != RLIM_INFINITY && (uint64_t)limit.rlim_cur < bytes)
        bytes = limit.rlim_cur;
    if (memoryLimit < bytes)
        bytes = memoryLimit;
    return bytes > memoryTaken ? bytes - memoryTaken : 0;
}

int32_t countItemsThatFit(uint32_t itemSize)
{
    uint64_t count = availableMemory() / itemSize;
    return (int32_t)(count < kLargestCount ? count : kLargestCount);
}
