// Root_Support_Bloc.cpp -- the root of the support tree.
#include "imaging/supports/Root_Support_Bloc.h"

#include "imaging/supports/SupportKinds.h"
#include "imaging/supports/SupportMessages.h"

Root_Support_Bloc* Root_Support_Bloc::getRootSupport()
{
    // One root for the run, built on the first call; every call, the first included, takes a use
    // for the caller.
    static Root_Support_Bloc* root = nullptr;
    if (root == nullptr)
        root = new Root_Support_Bloc();
    root->acquireConst(0);
    return root;
}

Root_Support_Bloc* Root_Support_Bloc::acquire(unsigned flags)
{
    Support_Bloc::acquire(flags);
    return this;
}

const Root_Support_Bloc* Root_Support_Bloc::acquireConst(unsigned flags) const
{
    Support_Bloc::acquireConst(flags);
    return this;
}

Support_Bloc::T_SupportList Root_Support_Bloc::listChildren(bool* selectedByOptions)
{
    T_SupportList children;
    // With a flag pointer, kinds are asked in order for an options selection. The first kind that
    // reports one ends the listing, keeping everything gathered so far. When none does, the flag
    // is cleared and every kind is listed again without it.
    if (selectedByOptions != nullptr) {
        for (const SupportKind& kind : supportKinds) {
            if (kind.enumerate == nullptr)
                continue;
            bool selected = false;
            T_SupportList found;
            kind.enumerate(found, &selected);
            children.addAll(found);
            if (selected) {
                *selectedByOptions = true;
                return children;
            }
        }
        *selectedByOptions = false;
    }
    for (const SupportKind& kind : supportKinds) {
        if (kind.enumerate == nullptr)
            continue;
        T_SupportList found;
        kind.enumerate(found, nullptr);
        children.addAll(found);
    }
    return children;
}

Support_Bloc::T_FluxList Root_Support_Bloc::buildRestoreStreams(
    const EnTete::T_Header* header, const EnTete::T_RestoreLimits* limits,
    bool* selectedByOptions, const char** error)
{
    T_FluxList streams;
    // Starts false; only a kind's findForRestore can set it.
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    // Any error pointer ends the call at once with the message, before any kind is asked.
    if (error != nullptr) {
        *error = messageText(msgSupportNotSameType);
        return streams;
    }
    if (selectedByOptions != nullptr) {
        for (const SupportKind& kind : supportKinds) {
            if (kind.findForRestore == nullptr)
                continue;
            bool stop = false;
            T_FluxList found;
            kind.findForRestore(found, header, limits, selectedByOptions, &stop);
            streams.addAll(found);
            // A kind that sets stop ends the search, returning the streams of every kind asked so
            // far.
            if (stop)
                return streams;
        }
    }
    // Without a stop, every kind is asked again without a flag pointer and its streams are
    // appended.
    for (const SupportKind& kind : supportKinds) {
        if (kind.findForRestore == nullptr)
            continue;
        bool stop = false;
        T_FluxList found;
        kind.findForRestore(found, header, limits, nullptr, &stop);
        streams.addAll(found);
    }
    return streams;
}
