// NtfsTime.h -- NTFS times (100 ns units since 1601-01-01) and Unix
// seconds.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_TIME_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_TIME_H

#include <cstdint>

// Times before 1970 or past the 32-bit range of seconds read as 0.
uint64_t ntfsTimeToUnix(uint64_t ntfsTime);
uint64_t unixToNtfsTime(uint64_t seconds);

#endif
