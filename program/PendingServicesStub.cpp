// PendingServicesStub.cpp -- stand-in until the real query lands.
#include "program/PendingServicesStub.h"

bool isResidentDriverLoaded()
{
    return false;
}
