// OptionsFluxBloc.h -- the options that choose and record the sector
// stream of an element: its filesystem type and its settings.
#ifndef TARVELKIT_IMAGING_STREAMS_OPTIONS_FLUX_BLOC_H
#define TARVELKIT_IMAGING_STREAMS_OPTIONS_FLUX_BLOC_H

// Filesystem types are those of the backup header (0 whole support, 1-5
// filesystems, 9 boot sector, 10 superblock, up to 11).
class OptionsFluxBloc
{
public:
    virtual ~OptionsFluxBloc() {}

    // Whether "filesystem=" is set for the running action; its type.
    virtual bool getFilesystem(int* type) = 0;
    // Record the chosen stream, for an options file written afterwards:
    // its type with its setting (the stream's option bits: 1 saved onto
    // itself, 2 without swap files), ...
    virtual void setFilesystem(int type, int setting) = 0;
    // ... whether it saves the element onto itself, ...
    virtual void setOnItself(bool onItself) = 0;
    // ... and whether it leaves swap files out, with their directory (may
    // be null; the options copy it).
    virtual void setWithoutSwap(bool withoutSwap, const char* swapDirectory) = 0;
    // An owned copy of "swap_dir=", or null.
    virtual char* getSwapDir() = 0;
};

#endif
