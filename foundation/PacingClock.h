// PacingClock.h -- the clock and the wait that pace the interface's beeps,
// kept behind one seam so another system or a test can supply both.
#ifndef TARVELKIT_FOUNDATION_PACING_CLOCK_H
#define TARVELKIT_FOUNDATION_PACING_CLOCK_H

#include <cstdint>

class PacingClock
{
public:
    virtual ~PacingClock();

    // Milliseconds of the system clock (currentMilliseconds).
    virtual uint64_t milliseconds();

    // Suspends the process for about that many milliseconds.
    virtual void sleepMilliseconds(uint64_t count);
};

// The clock in use; never null.
PacingClock* pacingClock();

// Puts clock in place of the system clock; null brings the system clock
// back. The caller keeps ownership and keeps the clock alive while in use.
void setPacingClock(PacingClock* clock);

#endif
