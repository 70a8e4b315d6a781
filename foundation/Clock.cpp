// Clock.cpp -- system time, the local time offset and the millisecond clock.
#include "foundation/Clock.h"

#include <ctime>

#include "host/WallClock.h"

static const uint64_t kLargestTime = 0xFFFFFFFFu;

static int32_t localTimeOffset;

void initLocalTimeOffset()
{
    time_t now = time(nullptr);
    struct tm local;
    if (now == (time_t)-1 || localtime_r(&now, &local) == nullptr)
        localTimeOffset = 0;
    else
        localTimeOffset = (int32_t)local.tm_gmtoff;
}

void setLocalTimeOffset(int32_t seconds) { localTimeOffset = seconds; }
int32_t getLocalTimeOffset() { return localTimeOffset; }

uint64_t currentTime()
{
    return (uint64_t)time(nullptr);
}

// t plus offset when the result stays within 0..0xFFFFFFFF (the range of the
// timestamps that are converted), else t unchanged.
static uint64_t shiftTime(uint64_t t, int64_t offset)
{
    if (offset >= 0) {
        uint64_t add = (uint64_t)offset;
        return t <= kLargestTime && add <= kLargestTime - t ? t + add : t;
    }
    uint64_t sub = (uint64_t)(-offset);
    return t >= sub && t - sub <= kLargestTime ? t - sub : t;
}

uint64_t toLocalTime(uint64_t t)
{
    return shiftTime(t, localTimeOffset);
}

uint64_t fromLocalTime(uint64_t t)
{
    return shiftTime(t, -(int64_t)localTimeOffset);
}

uint64_t currentMilliseconds()
{
    return wallClockMilliseconds();
}
