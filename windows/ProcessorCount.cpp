// ProcessorCount.cpp -- the processors of the process's affinity mask, not
// those of the machine: threads beyond them only queue.
#include "host/ProcessorCount.h"

#include <windows.h>

size_t usableProcessorCount()
{
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        return 1;
    size_t count = 0;
    for (; processMask != 0; processMask &= processMask - 1)
        ++count;
    return count > 0 ? count : 1;
}
