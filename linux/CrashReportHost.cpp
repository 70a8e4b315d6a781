// CrashReportHost.cpp -- Linux has no handlers beside the signals and makes
// every report on the thread that stopped.
#include "host/CrashReportHost.h"

#define NOT_TRACED __attribute__((no_instrument_function))

NOT_TRACED void installSystemCrashHandlers() {}

NOT_TRACED uintptr_t mainThreadPosition()
{
    return kNoThreadPosition;
}

NOT_TRACED bool interruptShowsCallTree()
{
    return false;
}
