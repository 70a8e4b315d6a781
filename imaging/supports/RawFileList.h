// RawFileList.h -- the pseudo-support "Raw file" through which the support
// tree offers raw image files: its child is the raw file the user or the
// options name.
#ifndef TARVELKIT_IMAGING_SUPPORTS_RAW_FILE_LIST_H
#define TARVELKIT_IMAGING_SUPPORTS_RAW_FILE_LIST_H

#include "imaging/supports/Support_Bloc.h"

// Identity kind 9, no device. One instance, made on first use and kept for
// the run.
class RawFileList : public Support_Bloc
{
public:
    RawFileList();

    RawFileList* acquire(unsigned flags) override;
    const RawFileList* acquireConst(unsigned flags) const override;
    // The raw file that the options name, else the one the user chooses,
    // opened for reading; errors are shown.
    T_SupportList listChildren(bool* selectedByOptions) override;
    char* getText(int kind) override;
    // Only the raw file that the options name, created or opened.
    T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                                   const char** error) override;
};

// The list with one more use for the caller, when raw files can be
// offered; else null.
RawFileList* getRawFileList();

#endif
