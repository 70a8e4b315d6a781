// Root_Support_Bloc.h -- the top of the support tree shown in the choice
// windows: its children are the supports of every registered kind.
#ifndef TARVELKIT_IMAGING_SUPPORTS_ROOT_SUPPORT_BLOC_H
#define TARVELKIT_IMAGING_SUPPORTS_ROOT_SUPPORT_BLOC_H

#include "imaging/supports/Support_Bloc.h"

// No device and no identity of its own; its texts are the base texts.
// There is one root, made on first use and kept for the run: its
// registration use is never given back.
class Root_Support_Bloc : public Support_Bloc
{
public:
    // The root with one use taken for the caller, who gives it back with
    // release(0).
    static Root_Support_Bloc* getRootSupport();

    Root_Support_Bloc* acquire(unsigned flags) override;
    const Root_Support_Bloc* acquireConst(unsigned flags) const override;
    // The supports of each registered kind, in kind order; when the
    // options name an element, that element alone with the flag set.
    T_SupportList listChildren(bool* selectedByOptions) override;
    // Every restore stream that any kind offers for the backup, or those
    // of the element that the options name. With an error pointer, the
    // root itself is refused as a destination and nothing is offered.
    T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* limits,
                                   bool* selectedByOptions, const char** error) override;

private:
    Root_Support_Bloc() {}
};

#endif
