// FAT dates and times are local times: they round-trip through the local
// offset, with two-second steps and the zero instant kept as zeros.
#include "filesystems/fat/FatTime.h"

#include <gtest/gtest.h>

#include "foundation/Clock.h"

TEST(FatTime, RoundTripsThroughTheLocalOffset)
{
    int32_t saved = getLocalTimeOffset();
    static const struct { int32_t offset; uint64_t time; uint16_t date; uint16_t clock; } cases[] = {
        // 2026-12-14 16:17:42 UTC
        { 0, 1797265062, (46 << 9) | (12 << 5) | 14, (16 << 11) | (17 << 5) | 21 },
        // the same instant seen from UTC+1
        { 3600, 1797265062, (46 << 9) | (12 << 5) | 14, (17 << 11) | (17 << 5) | 21 },
        // 1980-01-01 00:00:00 UTC
        { 0, 315532800, (0 << 9) | (1 << 5) | 1, 0 },
        // 2000-02-29 23:59:58 UTC
        { 0, 951868798, (20 << 9) | (2 << 5) | 29, (23 << 11) | (59 << 5) | 29 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        setLocalTimeOffset(c.offset);
        uint16_t date = 0, clock = 0;
        timeToFatDateTime(c.time, &date, &clock);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(clock, c.clock);
        EXPECT_EQ(fatDateTimeToTime(date, clock), c.time);
    }
    setLocalTimeOffset(0);
    uint16_t date = 1, clock = 1;
    timeToFatDateTime(0, &date, &clock);
    EXPECT_EQ(date, 0);
    EXPECT_EQ(clock, 0);
    // Day 0 and month 0 read as the first.
    EXPECT_EQ(fatDateTimeToTime(0, 0), 315532800u);
    // Odd seconds are lost.
    timeToFatDateTime(315532801, &date, &clock);
    EXPECT_EQ(fatDateTimeToTime(date, clock), 315532800u);
    setLocalTimeOffset(saved);
}
