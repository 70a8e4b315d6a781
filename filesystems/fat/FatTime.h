// FatTime.h -- FAT dates and times, which are local times in two 16-bit
// words: hour, minute and seconds / 2; years from 1980, month, day.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_TIME_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_TIME_H

#include <cstdint>

// Seconds since 1970 UTC of a FAT date and time; day 0 reads as 1 and
// month 0 as January.
uint64_t fatDateTimeToTime(uint16_t date, uint16_t time);
// The FAT words of an instant (seconds since 1970 UTC); 1970-01-01
// 00:00:00 itself gives 0 and 0.
void timeToFatDateTime(uint64_t seconds, uint16_t* date, uint16_t* time);
// The FAT words of now.
void currentFatDateTime(uint16_t* date, uint16_t* time);

#endif
