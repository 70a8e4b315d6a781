// ResidentDriverState.cpp -- the fixed state of the absent resident driver.
#include "program/elements/ResidentDriverState.h"

char residentDriverLetter()
{
    return ' ';
}

uint32_t residentDriverSectorSize()
{
    return 0;
}

StringArray residentDriverFiles()
{
    return StringArray();
}
