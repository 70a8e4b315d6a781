// FormatDateStub.cpp -- stand-in for the date text until it lands.
#include "foundation/FormatDateStub.h"

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"
#include "foundation/MessagePair.h"

char* formatDate(int day, int month, int year, bool fourDigits)
{
    // Eleven bytes fit "dd/mm/yyyy" and its NUL; nine fit "dd/mm/yy".
    size_t size = fourDigits ? 11 : 9;
    int width = fourDigits ? 4 : 2;
    // The modulo keeps the year within the width: with two digits, 2024 gives 24.
    int yearPart = year % (fourDigits ? 10000 : 100);
    char* text = (char*)allocMemory(size);
    // Index 1 puts the day first, so day 5, month 3, year 2024 with two digits gives "05/03/24".
    // Any other index gives "03/05/24".
    if (languageIndex == 1)
        formatString(text, size, "%02d/%02d/%0*d", day % 100, month % 100, width, yearPart);
    else
        formatString(text, size, "%02d/%02d/%0*d", month % 100, day % 100, width, yearPart);
    return text;
}
