// WallClock.h -- the system's clock to the millisecond.
#ifndef TARVELKIT_HOST_WALL_CLOCK_H
#define TARVELKIT_HOST_WALL_CLOCK_H

#include <cstdint>

// Milliseconds since 1970-01-01 00:00 UTC.
uint64_t wallClockMilliseconds();

#endif
