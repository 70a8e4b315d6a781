// ResidentDriverStub.cpp -- stand-in until the real query lands.
#include "program/ResidentDriverStub.h"

bool isResidentDriverLoaded()
{
    return false;
}
