// WallClock.cpp -- the millisecond clock with gettimeofday(2), the sleep
// with nanosleep(2), the local offset from the C library's calendars.
#include "host/WallClock.h"

#include <cerrno>
#include <ctime>
#include <sys/time.h>

uint64_t wallClockMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_usec / 1000;
}

uint64_t wallClockElapsed(uint64_t earlier, uint64_t later)
{
    return later >= earlier ? later - earlier : 0;
}

void sleepWallClock(uint64_t count)
{
    struct timespec wait;
    wait.tv_sec = (time_t)(count / 1000);
    wait.tv_nsec = (long)(count % 1000) * 1000000L;
    // A signal may cut the wait short; finish it.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// The local calendar less the UTC calendar of one instant.
int32_t systemLocalTimeOffset()
{
    time_t now = time(nullptr);
    struct tm local;
    const struct tm* fields = now != (time_t)-1 ? localtime(&now) : nullptr;
    if (fields == nullptr)
        return 0;
    local = *fields;
    fields = gmtime(&now);
    if (fields == nullptr)
        return 0;
    const struct tm& utc = *fields;
    // The two calendars are at most a day apart, across a year's end too.
    int days = local.tm_year != utc.tm_year ? (local.tm_year > utc.tm_year ? 1 : -1)
                                            : local.tm_yday - utc.tm_yday;
    return ((days * 24 + local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min) * 60
           + local.tm_sec - utc.tm_sec;
}
