// PacingClock.cpp -- the system form of the beep-pacing clock.
#include "foundation/PacingClock.h"

#include <cerrno>
#include <ctime>

#include "foundation/Clock.h"

PacingClock::~PacingClock() {}

uint64_t PacingClock::milliseconds()
{
    return currentMilliseconds();
}

void PacingClock::sleepMilliseconds(uint64_t count)
{
    struct timespec wait;
    wait.tv_sec = (time_t)(count / 1000);
    wait.tv_nsec = (long)(count % 1000) * 1000000L;
    // A signal may cut the wait short; finish it.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

static PacingClock systemClock;
static PacingClock* clockInUse = &systemClock;

PacingClock* pacingClock()
{
    return clockInUse;
}

void setPacingClock(PacingClock* clock)
{
    clockInUse = clock != nullptr ? clock : &systemClock;
}
