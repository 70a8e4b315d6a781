// OptionsIowrap.h -- the options of the mount table: the mounts an options
// file repeats, and the free-space check.
#ifndef TARVELKIT_IMAGING_IO_OPTIONS_IOWRAP_H
#define TARVELKIT_IMAGING_IO_OPTIONS_IOWRAP_H

#include <cstdint>

class OptionsIowrap
{
public:
    // One "mount=" entry: the element mounted under a mount number.
    struct T_DescriptionMount
    {
        int mountNumber;
        int kind;                  // 0 a partition of a disk, 1 a device path
        uint8_t diskNumber;
        int mainNumber;
        uint8_t extendedNumber;    // 0 for a main partition
        // Kind 1: the device's first name. A caller passes its own text;
        // the options keep a copy of their own.
        char* devicePath;
    };

    virtual ~OptionsIowrap() {}

    // Adds the description unless it is present.
    virtual void addMount(const T_DescriptionMount& description) = 0;
    virtual void removeMount(const T_DescriptionMount& description) = 0;
    // "verify_free_size=".
    virtual bool getVerifyFreeSize() = 0;
};

#endif
