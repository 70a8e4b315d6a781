// RawFileRestoreStub.cpp -- stand-in for the raw-file restore choices.
#include "program/RawFileRestoreStub.h"

bool rawFilesEnabled()
{
    return false;
}

// Both the header and the limits are ignored. cancelled may be null; when it is given it is set
// true, and the list returned is always empty.
Support_Bloc::T_FluxList restoreToNewRawFile(const EnTete::T_Header*, const EnTete::T_RestoreLimits*,
                                             bool* cancelled)
{
    if (cancelled != nullptr)
        *cancelled = true;
    return Support_Bloc::T_FluxList();
}

// Behaves like restoreToNewRawFile: the arguments are ignored, the cancel is reported, and the
// list is empty.
Support_Bloc::T_FluxList restoreToExistingRawFile(const EnTete::T_Header*,
                                                  const EnTete::T_RestoreLimits*, bool* cancelled)
{
    if (cancelled != nullptr)
        *cancelled = true;
    return Support_Bloc::T_FluxList();
}
