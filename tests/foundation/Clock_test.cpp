// Local time conversions keep timestamps within 32 bits, and the offset
// comes from the C library's time zone.
#include "foundation/Clock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

#include "support/TestEnvironment.h"

namespace {

TEST(Clock, LocalTimeStaysWithin32Bits)
{
    static const struct {
        int32_t offset;
        uint64_t utc;
        uint64_t local;   // toLocalTime(utc)
    } cases[] = {
        { 3600, 1000, 4600 },
        { 3600, 0xFFFFFFFFull - 3600, 0xFFFFFFFFull },
        { 3600, 0xFFFFFFFFull - 3599, 0xFFFFFFFFull - 3599 },   // would pass 32 bits
        { 3600, 0x100000000ull, 0x100000000ull },
        { -3600, 100, 100 },                                    // would go below 0
        { -3600, 3600, 0 },
        { -3600, 0x100000000ull, 0x100000000ull - 3600 },       // result back in range
        { -3600, 0x100000000ull + 3600, 0x100000000ull + 3600 },
        { 0, 0x123456789ull, 0x123456789ull },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.utc));
        setLocalTimeOffset(c.offset);
        EXPECT_EQ(toLocalTime(c.utc), c.local);
        // The inverse: local to UTC with the opposite offset.
        setLocalTimeOffset(-c.offset);
        EXPECT_EQ(fromLocalTime(c.utc), c.local);
    }
    setLocalTimeOffset(0);
}

TEST(Clock, OffsetFromTimeZone)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the offset from the system's zone, not TZ: tests/windows/WallClock_test.cpp";
#endif
    const char* saved = getenv("TZ");
    std::string savedValue = saved ? saved : "";
    static const struct { const char* zone; int32_t offset; } cases[] = {
        // Zones of a name and an offset, which every C runtime reads.
        { "UTC0", 0 }, { "IST-5:30", 19800 }, { "BRT3", -10800 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        setTestVariable("TZ", c.zone);
        tzset();
        initLocalTimeOffset();
        EXPECT_EQ(getLocalTimeOffset(), c.offset);
    }
    if (saved)
        setTestVariable("TZ", savedValue.c_str());
    else
        clearTestVariable("TZ");
    tzset();
    setLocalTimeOffset(0);
}

TEST(Clock, MillisecondsFollowTheSystemClock)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows counts from the system's start: tests/windows/WallClock_test.cpp";
#endif
    uint64_t before = (uint64_t)time(nullptr);
    uint64_t ms = currentMilliseconds();
    uint64_t after = currentTime();
    // time() may read a coarser clock that lags by a few milliseconds.
    EXPECT_GE(ms / 1000 + 1, before);
    EXPECT_LE(ms / 1000, after + 1);
}

}  // namespace
