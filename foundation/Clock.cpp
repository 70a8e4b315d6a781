// Clock.cpp -- system time and the local time offset.
#include "foundation/Clock.h"

#include <sys/time.h>
#include <ctime>

static int32_t localTimeOffset;

void initLocalTimeOffset()
{
    time_t now = time(nullptr);
    struct tm local;
    localTimeOffset = (now != (time_t)-1 && localtime_r(&now, &local) != nullptr) ? (int32_t)local.tm_gmtoff : 0;
}

void setLocalTimeOffset(int32_t seconds) { localTimeOffset = seconds; }
int32_t getLocalTimeOffset() { return localTimeOffset; }

uint64_t currentTime()
{
    return (uint64_t)time(nullptr);
}

uint64_t toLocalTime(uint64_t t)
{
    return t + localTimeOffset;
}

uint64_t fromLocalTime(uint64_t t)
{
    return t - localTimeOffset;
}

uint64_t currentMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_usec / 1000;
}
