// DosDateTime.cpp -- DOS date and time words through the system.
#include "windows/host/DosDateTime.h"

#include <windows.h>

#include "foundation/Clock.h"
#include "windows/host/HostFileCalls.h"

// The first second of 1980 and of 2108: the years DOS words can hold.
static const uint64_t kFirstDosSecond = 315532800;
static const uint64_t kPastLastDosSecond = 4354819200ULL;

namespace DosDateTime {

uint64_t fatDateTimeToTime(uint16_t time, uint16_t date)
{
    FILETIME converted;
    uint64_t seconds = 0;
    if (DosDateTimeToFileTime(date, time, &converted))
        seconds = secondsOfFileTime(converted);
    return fromLocalTime(seconds);
}

bool timeToFatDateTime(uint64_t seconds, uint16_t* time, uint16_t* date)
{
    FILETIME converted = fileTimeOfSeconds(seconds);
    WORD dateWord = 0;
    WORD timeWord = 0;
    // Some systems wrap a year past 2107 into the seven bits instead of
    // refusing it; the range is checked here first.
    bool done = seconds >= kFirstDosSecond && seconds < kPastLastDosSecond
                && FileTimeToDosDateTime(&converted, &dateWord, &timeWord) != 0;
    if (!done) {
        dateWord = 0;
        timeWord = 0;
    }
    *time = timeWord;
    *date = dateWord;
    return done;
}

}  // namespace DosDateTime
