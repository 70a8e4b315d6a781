// The Windows clock, sleep and local offset against the system's own
// readings: the tick count, and the local and UTC calendars it gives.
#include "host/WallClock.h"

#include <windows.h>
#include <cstdlib>
#include <gtest/gtest.h>

#include "foundation/Clock.h"

namespace {

TEST(WindowsClock, MillisecondsAreTheTickCount)
{
    DWORD before = GetTickCount();
    uint64_t ms = currentMilliseconds();
    DWORD after = GetTickCount();
    EXPECT_LE(ms, 0xFFFFFFFFull);   // 32 bits, zero-extended
    if (after >= before) {          // not across the wrap
        EXPECT_GE(ms, before);
        EXPECT_LE(ms, after);
    }
}

TEST(WindowsClock, ElapsedTimeCrossesTheTickCountsWrap)
{
    static const struct { uint64_t earlier, later, elapsed; } cases[] = {
        { 1000, 4000, 3000 },
        { 0xFFFFFF00u, 0x100, 0x200 },   // 49.7 days after the system's start
        { 0, 0xFFFFFFFFu, 0xFFFFFFFFu },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earlier);
        EXPECT_EQ(wallClockElapsed(c.earlier, c.later), c.elapsed);
    }
}

TEST(WindowsClock, SleepLastsAtLeastItsTime)
{
    DWORD before = GetTickCount();
    sleepWallClock(120);
    // The tick has a granularity of 10-16 ms.
    EXPECT_GE((DWORD)(GetTickCount() - before), 100u);
}

// Seconds from 1601 of a calendar time the system gave.
int64_t secondsOf(const SYSTEMTIME& time)
{
    FILETIME file;
    if (!SystemTimeToFileTime(&time, &file))
        return 0;
    return (int64_t)((((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime) / 10000000u);
}

TEST(WindowsClock, LocalOffsetIsWhatTheSystemsCalendarsDiffer)
{
    SYSTEMTIME local;
    SYSTEMTIME utc;
    // Read twice when a second turns between the two readings.
    for (int tries = 0; tries < 3; ++tries) {
        GetSystemTime(&utc);
        GetLocalTime(&local);
        if (local.wSecond == utc.wSecond)
            break;
    }
    initLocalTimeOffset();
    EXPECT_EQ(getLocalTimeOffset(), (int32_t)(secondsOf(local) - secondsOf(utc)));
    setLocalTimeOffset(0);
}

// Run by CTest once per zone with TZ naming it (tests/CMakeLists.txt): Wine
// takes the system's zone from the TZ of the process it starts. A zone
// without daylight time is answered "unknown" with its bias all the same.
TEST(WindowsClockChild, OffsetOfTheZoneGiven)
{
    const char* expected = getenv("TARVELKIT_EXPECTED_OFFSET");
    if (expected == nullptr)
        GTEST_SKIP() << "run with TZ and TARVELKIT_EXPECTED_OFFSET set";
    initLocalTimeOffset();
    EXPECT_EQ(getLocalTimeOffset(), atoi(expected));
    setLocalTimeOffset(0);
}

}  // namespace
