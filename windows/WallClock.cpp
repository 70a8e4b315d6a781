// WallClock.cpp -- the millisecond clock with GetTickCount, the sleep with
// Sleep, the local offset from GetTimeZoneInformation.
#include "host/WallClock.h"

#include <windows.h>

// GetTickCount is there on every Windows, 9x too: 32 bits from the
// system's start, zero-extended.
uint64_t wallClockMilliseconds()
{
    return (uint64_t)GetTickCount();
}

// The count wraps to 0 after 2^32 ms: the difference is taken in 32 bits.
uint64_t wallClockElapsed(uint64_t earlier, uint64_t later)
{
    return (uint32_t)((uint32_t)later - (uint32_t)earlier);
}

void sleepWallClock(uint64_t count)
{
    // Sleep takes 32 bits, and INFINITE (all ones) would never return.
    while (count > 0) {
        DWORD step = count < 0x7FFFFFFFu ? (DWORD)count : 0x7FFFFFFFu;
        Sleep(step);
        count -= step;
    }
}

// Bias is UTC minus local time in minutes. A zone without daylight time
// answers TIME_ZONE_ID_UNKNOWN with a valid Bias: that is standard time
// too, not "no offset"; only a failure gives 0.
int32_t systemLocalTimeOffset()
{
    TIME_ZONE_INFORMATION zone;
    switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_DAYLIGHT:
        return -60 * (int32_t)(zone.Bias + zone.DaylightBias);
    case TIME_ZONE_ID_STANDARD:
    case TIME_ZONE_ID_UNKNOWN:
        return -60 * (int32_t)zone.Bias;
    default:
        return 0;
    }
}
