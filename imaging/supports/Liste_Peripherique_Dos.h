// Liste_Peripherique_Dos.h -- the pseudo-support "Linux devices" that
// groups the block devices of the host's device list in the choice windows.
#ifndef TARVELKIT_IMAGING_SUPPORTS_LISTE_PERIPHERIQUE_DOS_H
#define TARVELKIT_IMAGING_SUPPORTS_LISTE_PERIPHERIQUE_DOS_H

#include "imaging/supports/Support_Bloc.h"

// No device of its own. There is one list, made on first use and kept for
// the run: its registration use is never given back.
class Liste_Peripherique_Dos : public Support_Bloc
{
public:
    // The list with one use taken for the caller, who gives it back with
    // release(0).
    static Liste_Peripherique_Dos* getDeviceList();

    Liste_Peripherique_Dos* acquire(unsigned flags) override;
    const Liste_Peripherique_Dos* acquireConst(unsigned flags) const override;
    // Every device of the host's list that can be probed (and so locked),
    // or the one the options name.
    T_SupportList listChildren(bool* selectedByOptions) override;
    char* getText(int kind) override;
    // Refuses itself as a destination when asked with an error pointer;
    // without one, hands the request to its devices.
    T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* limits,
                                   bool* selectedByOptions, const char** error) override;

private:
    Liste_Peripherique_Dos();
};

#endif
