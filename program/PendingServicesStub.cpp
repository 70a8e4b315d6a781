// PendingServicesStub.cpp -- stand-ins until the real services land.
#include "program/PendingServicesStub.h"

void markLanguageChosen(bool)
{
}
