// OptionsIowrapStub.h -- stand-in for the mount part of the options
// interfaces until those interfaces land; removed then.
#ifndef TARVELKIT_PROGRAM_OPTIONS_IOWRAP_STUB_H
#define TARVELKIT_PROGRAM_OPTIONS_IOWRAP_STUB_H

#include <cstdint>

class OptionsIowrap
{
public:
    // One "mount=" entry: what to mount under mount number driveNumber.
    struct T_DescriptionMount
    {
        T_DescriptionMount();
        T_DescriptionMount(const T_DescriptionMount& other);
        T_DescriptionMount& operator=(const T_DescriptionMount& other);
        ~T_DescriptionMount();

        // Same drive number and kind, then the same disk and partition
        // numbers (kind 0) or the same device path (kind 1).
        static bool isSameMount(const T_DescriptionMount& a, const T_DescriptionMount& b);

        int32_t driveNumber;
        int32_t kind;   // 0 partition of a disk, 1 device
        uint8_t disk;
        uint32_t mainPart;
        uint8_t extPart;   // 0 for a main partition
        char* device;      // owned, kind 1 only
    };
};

#endif
