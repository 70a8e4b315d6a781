// PendingServicesStub.cpp -- stand-ins until the real services land.
#include "program/PendingServicesStub.h"

void markLanguageChosen(bool)
{
}

void setTerminalLocale(bool, bool, bool)
{
}

bool mouseNeedsPolling()
{
    return false;
}

void launchInTerminal(const char*, int, const char* const*, int, int, const char* const*)
{
}

bool isResidentDriverLoaded()
{
    return false;
}
