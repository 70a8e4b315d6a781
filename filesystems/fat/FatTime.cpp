// FatTime.cpp -- FAT dates and times.
#include "filesystems/fat/FatTime.h"

#include "foundation/Clock.h"

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Moves January and February to the end of the previous year so that a leap day always falls
    // last in its year. Traced for 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4 * 146097 + 135080 - 719468 gives 0.
    year -= month <= 2;
    // Rounds the era down for negative years, so that yoe always stays within 0 to 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yoe = (unsigned)(year - era * 400);
    unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

// The civil date of a day count from 1970-01-01.
void civilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day)
{
    // Reverses daysFromCivil step by step, so day 0 comes back as 1970, month 1, day 1.
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned doe = (unsigned)(days - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = (int64_t)yoe + era * 400 + (*month <= 2);
}

}  // namespace

uint64_t fatDateTimeToTime(uint16_t date, uint16_t time)
{
    unsigned day = date & 0x1F;
    unsigned month = (date >> 5) & 0xF;
    int64_t year = 1980 + (date >> 9);
    // Zero fields are read as the first day and the first month, so daysFromCivil always gets a
    // day and month it can use.
    if (day == 0)
        day = 1;
    if (month == 0)
        month = 1;
    // The time word keeps seconds in 2-second units. For example, hour 17, minute 30 and a seconds
    // field of 15 give 63030 seconds into the day.
    int64_t seconds = daysFromCivil(year, month, day) * 86400 + (int64_t)(time >> 11) * 3600 +
                      (int64_t)((time >> 5) & 0x3F) * 60 + (int64_t)(time & 0x1F) * 2;
    return fromLocalTime((uint64_t)seconds);
}

void timeToFatDateTime(uint64_t seconds, uint16_t* date, uint16_t* time)
{
    // Instant 0 is kept as the all-zero pair of words rather than as a real date.
    if (seconds == 0) {
        *date = 0;
        *time = 0;
        return;
    }
    uint64_t local = toLocalTime(seconds);
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays((int64_t)(local / 86400), &year, &month, &day);
    uint64_t inDay = local % 86400;
    int64_t years = year - 1980;
    // Years before 1980 clamp to the field's first year. The mask keeps the year within the 7 bits
    // of the field.
    if (years < 0)
        years = 0;
    *date = (uint16_t)((years & 0x7F) << 9 | month << 5 | day);
    *time = (uint16_t)((inDay / 3600) << 11 | ((inDay / 60) % 60) << 5 | (inDay % 60) / 2);
}

void currentFatDateTime(uint16_t* date, uint16_t* time)
{
    timeToFatDateTime(currentTime(), date, time);
}
