// WallClock.cpp -- the millisecond clock from the system time.
#include "host/WallClock.h"

#include <windows.h>

// FILETIME counts 100 ns steps since 1601-01-01; the Unix epoch is
// 11644473600 seconds later.
uint64_t wallClockMilliseconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = ((uint64_t)now.dwHighDateTime << 32) | now.dwLowDateTime;
    return ticks / 10000 - 11644473600000ull;
}
