// Clock.cpp -- system time, the local time offset and the millisecond clock.
#include "foundation/Clock.h"

#include <ctime>
#include <limits>

#include "host/WallClock.h"

static const uint64_t kLargestTime = 0xFFFFFFFFu;

static int32_t localTimeOffset;

void initLocalTimeOffset()
{
    localTimeOffset = systemLocalTimeOffset();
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

bool splitCalendarTime(uint64_t seconds, struct tm* fields)
{
    if (seconds > (uint64_t)std::numeric_limits<time_t>::max())
        return false;
    time_t t = (time_t)seconds;
    const struct tm* split = gmtime(&t);
    if (split == nullptr)
        return false;
    *fields = *split;
    return true;
}
