// NtfsTime.cpp -- NTFS and Unix times.
#include "filesystems/ntfs/NtfsTime.h"

static const uint64_t kUnitsPerSecond = 10000000;
static const uint64_t kUnixEpoch = 116444736000000000ULL;   // 1970-01-01 in NTFS time

uint64_t ntfsTimeToUnix(uint64_t ntfsTime)
{
    uint64_t since = ntfsTime - kUnixEpoch;   // wraps for earlier times
    if (since > kUnitsPerSecond * 0x100000000ULL - 1)
        return 0;
    return since / kUnitsPerSecond;
}

uint64_t unixToNtfsTime(uint64_t seconds)
{
    return seconds * kUnitsPerSecond + kUnixEpoch;
}
