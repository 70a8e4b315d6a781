// NTFS times: the Unix epoch, the 32-bit range of seconds and times before
// 1970.
#include "filesystems/ntfs/NtfsTime.h"

#include <cstdint>
#include <gtest/gtest.h>

// NTFS times count 100-nanosecond ticks from 1601, so the Unix epoch is the constant below and one
// second is 10000000 ticks. Only whole seconds are kept (9999999 extra ticks drop), and the result
// is 0 outside 0..0xFFFFFFFF seconds, as at 2^32 or one tick before the epoch.
TEST(NtfsTime, ReadsTheUnixRangeOnly)
{
    const uint64_t epoch = 116444736000000000ULL;
    static const struct { uint64_t ntfs; uint64_t unix; } cases[] = {
        { epoch, 0 },
        { epoch + 10000000ULL * 0xFFFFFFFFULL, 0xFFFFFFFFULL },
        { epoch + 10000000ULL * 0x100000000ULL, 0 },
        { epoch - 1, 0 },
        { 0, 0 },
        { epoch + 10000000ULL * 1000000000ULL + 9999999, 1000000000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ntfs);
        EXPECT_EQ(c.unix, ntfsTimeToUnix(c.ntfs));
    }
    EXPECT_EQ(epoch, unixToNtfsTime(0));
    EXPECT_EQ(epoch + 10000000ULL * 86400, unixToNtfsTime(86400));
}
