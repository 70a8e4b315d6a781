// SupportKinds.cpp -- the support-kind table.
#include "imaging/supports/SupportKinds.h"

SupportKind supportKinds[Support_Bloc::kIdentityKindCount];

void registerSupportKind(int kind, const SupportKind& entry)
{
    // Kinds outside 0 to kIdentityKindCount−1 are dropped silently, leaving the table unchanged.
    if (kind < 0 || kind >= Support_Bloc::kIdentityKindCount)
        return;
    supportKinds[kind] = entry;
}
