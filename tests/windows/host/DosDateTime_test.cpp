// The system's DOS date and time conversions, and their agreement with the
// FAT driver's own words.
#include "windows/host/DosDateTime.h"

#include <gtest/gtest.h>

#include "filesystems/fat/FatTime.h"
#include "foundation/Clock.h"
#include "support/LocalOffset.h"

namespace {

uint16_t dosDate(unsigned year, unsigned month, unsigned day)
{
    return (uint16_t)((year - 1980) << 9 | month << 5 | day);
}

uint16_t dosTime(unsigned hour, unsigned minute, unsigned second)
{
    return (uint16_t)(hour << 11 | minute << 5 | second / 2);
}

}  // namespace

TEST(DosDateTime, OnlyTheYears1980To2107HaveWords)
{
    const struct {
        uint64_t seconds;
        bool done;
        uint16_t time;
        uint16_t date;
    } cases[] = {
        { 0, false, 0, 0 },                                          // 1970
        { 315532800, true, 0, dosDate(1980, 1, 1) },                 // 1980-01-01
        { 4354819198ull, true, dosTime(23, 59, 58), dosDate(2107, 12, 31) },
        { 4354819200ull, false, 0, 0 },                              // 2108-01-01
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        uint16_t time = 1;
        uint16_t date = 1;
        EXPECT_EQ(DosDateTime::timeToFatDateTime(c.seconds, &time, &date), c.done);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(date, c.date);
    }
}

// The system's words carry no local-time shift and the FAT driver's do:
// shifted by the caller, the system gives the FAT driver's words, and
// reads them back to the same instant, whatever the build.
TEST(DosDateTime, ShiftedByTheCallerTheWordsAreTheFatDriversOwn)
{
    LocalOffset offset(3600);
    const uint64_t instants[] = { 315536400, 1000000000, 1700000002, 4294000000ull };
    for (uint64_t t : instants) {
        SCOPED_TRACE(t);
        uint16_t fatDate = 0;
        uint16_t fatTime = 0;
        ::timeToFatDateTime(t, &fatDate, &fatTime);
        uint16_t time = 0;
        uint16_t date = 0;
        EXPECT_TRUE(DosDateTime::timeToFatDateTime(toLocalTime(t), &time, &date));
        EXPECT_EQ(time, fatTime);
        EXPECT_EQ(date, fatDate);
        EXPECT_EQ(DosDateTime::fatDateTimeToTime(time, date), t);
        EXPECT_EQ(::fatDateTimeToTime(fatDate, fatTime), t);
    }
}

// Instants are read back only within 2^32 seconds of 1970, as the entries
// of a listing are: the last two years of DOS words read as 0.
TEST(DosDateTime, WordsPastTheThirtyTwoBitSecondsReadAsZero)
{
    LocalOffset offset(0);
    EXPECT_EQ(DosDateTime::fatDateTimeToTime(dosTime(12, 0, 0), dosDate(2106, 1, 1)), 4291790400ull);
    EXPECT_EQ(DosDateTime::fatDateTimeToTime(dosTime(12, 0, 0), dosDate(2107, 1, 1)), 0u);
}
