// PacingClock.cpp -- the system form of the beep-pacing clock.
#include "foundation/PacingClock.h"

#include "foundation/Clock.h"
#include "host/WallClock.h"

PacingClock::~PacingClock() {}

uint64_t PacingClock::milliseconds()
{
    return currentMilliseconds();
}

void PacingClock::sleepMilliseconds(uint64_t count)
{
    sleepWallClock(count);
}

// A static object, so pacingClock never returns null.
static PacingClock systemClock;
static PacingClock* clockInUse = &systemClock;

PacingClock* pacingClock()
{
    return clockInUse;
}

void setPacingClock(PacingClock* clock)
{
    // Null restores the system clock instead of leaving none.
    clockInUse = clock != nullptr ? clock : &systemClock;
}
