// WallClock.h -- the system's millisecond clock, the process's sleep and
// the local time's offset from UTC.
#ifndef TARVELKIT_HOST_WALL_CLOCK_H
#define TARVELKIT_HOST_WALL_CLOCK_H

#include <cstdint>

// Milliseconds of the system's clock, only ever compared with another
// reading: since 1970-01-01 00:00 UTC on Linux, since the system started on
// Windows, where the count has 32 bits and wraps after about 49.7 days.
uint64_t wallClockMilliseconds();

// Milliseconds from earlier to later, two readings of that clock: across
// the Windows wrap too; 0 when later comes first on Linux.
uint64_t wallClockElapsed(uint64_t earlier, uint64_t later);

// Suspends the process for about count milliseconds.
void sleepWallClock(uint64_t count);

// Seconds to add to UTC to get the local time now; 0 when the system
// cannot tell.
int32_t systemLocalTimeOffset();

#endif
