// BlockDeviceRules.h -- where a block device found under a scanned
// directory goes: a floppy or disk number, the mountable list, or nowhere.
#ifndef TARVELKIT_LINUX_BLOCK_DEVICE_RULES_H
#define TARVELKIT_LINUX_BLOCK_DEVICE_RULES_H

#include <cstdint>

// Kinds of scan.
enum {
    kScanFloppies = 0,
    kScanDisks = 1,
    kScanMountable = 2    // partitions and disks without partitions
};

struct T_DevicePlacement
{
    enum T_Action {
        kSkip,            // not wanted by this kind of scan
        kStoreAtIndex,    // a whole floppy or disk, numbered by index
        kAppend,          // a mountable device, in discovery order
        kCandidate        // a whole disk: mountable when it has no partitions
    };
    T_Action action;
    uint32_t index;       // meaningful for kStoreAtIndex only
};

// The placement of the block device path (an entry directly in directory)
// with device number major:minor for the kind of scan.
T_DevicePlacement placeBlockDevice(const char* directory, const char* path, uint32_t major,
                                   uint32_t minor, int kind);

#endif
