// DosDateTime.h -- the system's conversions between DOS date and time
// words (local wall time: hour, minute, seconds / 2; years from 1980,
// month, day) and seconds since 1970.
#ifndef TARVELKIT_WINDOWS_HOST_DOS_DATE_TIME_H
#define TARVELKIT_WINDOWS_HOST_DOS_DATE_TIME_H

#include <cstdint>

// In a namespace of their own: the FAT driver's portable conversions bear
// the same names, and they must both link into the Windows builds.
namespace DosDateTime {

// Seconds since 1970 (UTC) of two DOS words read as local time; words the
// system refuses read as 0 before the local-time shift.
uint64_t fatDateTimeToTime(uint16_t time, uint16_t date);

// The DOS words of seconds since 1970, with no local-time shift: the
// caller passes local seconds. False with both words 0 outside 1980-2107.
bool timeToFatDateTime(uint64_t seconds, uint16_t* time, uint16_t* date);

}  // namespace DosDateTime

#endif
