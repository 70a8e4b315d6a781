// Clock.h -- system time, the local time offset and the millisecond clock.
#ifndef TARVELKIT_FOUNDATION_CLOCK_H
#define TARVELKIT_FOUNDATION_CLOCK_H

#include <cstdint>

struct tm;

void initLocalTimeOffset();
void setLocalTimeOffset(int32_t seconds);
int32_t getLocalTimeOffset();

// Seconds since 1970-01-01 UTC.
uint64_t currentTime();

// UTC to local time and back; a result outside 0..0xFFFFFFFF leaves t as is.
uint64_t toLocalTime(uint64_t t);
uint64_t fromLocalTime(uint64_t t);

uint64_t currentMilliseconds();

// The calendar fields of seconds since 1970 read as UTC (a local time
// passed here gives the local calendar); false when the C library cannot
// split them. Only the program's one thread calls it.
bool splitCalendarTime(uint64_t seconds, struct tm* fields);

#endif
