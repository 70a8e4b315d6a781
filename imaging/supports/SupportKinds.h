// SupportKinds.h -- the support-kind table: how each support module lists
// its supports and the restore streams they offer for a backup.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SUPPORT_KINDS_H
#define TARVELKIT_IMAGING_SUPPORTS_SUPPORT_KINDS_H

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

// One entry per support kind (the identity kinds 0 to 9); both functions
// null until the kind's module registers them at start-up.
struct SupportKind
{
    // Appends the supports of the kind to result, each acquired for the
    // caller. With selectedByOptions, only the element that the options
    // name for this kind, and the flag set when they name one.
    void (*enumerate)(Support_Bloc::T_SupportList& result, bool* selectedByOptions);
    // Appends the restore streams that supports of the kind offer for the
    // saved header and its limits (may be null). With selectedByOptions,
    // only the element named by the options: the flag and stop then set.
    void (*findForRestore)(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                           const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                           bool* stop);
};

extern SupportKind supportKinds[Support_Bloc::kIdentityKindCount];

// Stores both functions of entry at index kind; other kinds are ignored.
void registerSupportKind(int kind, const SupportKind& entry);

#endif
