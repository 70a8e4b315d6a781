// WallClock.cpp -- the millisecond clock with gettimeofday(2).
#include "host/WallClock.h"

#include <sys/time.h>

uint64_t wallClockMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_usec / 1000;
}
