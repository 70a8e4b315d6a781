// DeviceFamilies.cpp -- the device families and their partition suffixes.
#include "linux/DeviceFamilies.h"

#include <cstring>

#include "foundation/Allocation.h"

struct T_DeviceFamily
{
    const char* prefix;
    const char* partitionSuffix;
};

// Searched in order: a path belongs to the first family whose prefix it
// starts with, so the longer md prefixes come before "/dev/md" and the
// empty prefix catches everything.
static const T_DeviceFamily kFamilies[] = {
    { "/dev/ataraid", "p" },
    { "/dev/iseries", ""  },
    { "/dev/cciss",   "p" },
    { "/dev/mapper",  ""  },
    { "/dev/md/md_d", "p" },
    { "/dev/md/d",    "p" },
    { "/dev/md_d",    "p" },
    { "/dev/sx8",     "p" },
    { "/dev/md",      "p" },
    { "/dev/rd",      "p" },
    { "/dev",         ""  },
    { "",             ""  },
};

static const char* partitionSuffixOf(const char* path)
{
    for (const T_DeviceFamily& family : kFamilies)
        if (strncmp(path, family.prefix, strlen(family.prefix)) == 0)
            return family.partitionSuffix;
    return "";
}

char* partitionDevicePrefix(const char* diskPath)
{
    const char* suffix = partitionSuffixOf(diskPath);
    size_t pathLength = strlen(diskPath);
    size_t suffixLength = strlen(suffix);
    char* prefix = (char*)allocMemory(pathLength + suffixLength + 1);
    memcpy(prefix, diskPath, pathLength);
    memcpy(prefix + pathLength, suffix, suffixLength + 1);
    return prefix;
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

char* stripPartitionNumber(const char* devicePath, bool* isPartition)
{
    char* disk = duplicateString(devicePath);
    *isPartition = false;
    size_t length = strlen(disk);
    if (length == 0 || !isDigit(disk[length - 1]))
        return disk;
    while (length > 0 && isDigit(disk[length - 1]))
        --length;
    disk[length] = '\0';
    *isPartition = true;

    // In a family with a suffix the number must follow it: /dev/md0 is an
    // array of its own, not a partition of /dev/md.
    const char* suffix = partitionSuffixOf(devicePath);
    size_t suffixLength = strlen(suffix);
    if (suffixLength != 0 && length >= suffixLength) {
        if (strcmp(disk + length - suffixLength, suffix) == 0) {
            disk[length - suffixLength] = '\0';
        } else {
            strcpy(disk, devicePath);
            *isPartition = false;
        }
    }
    return disk;
}
