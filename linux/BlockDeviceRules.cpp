// BlockDeviceRules.cpp -- the numbering of floppies and disks by driver
// family and the mountable devices among them. IDE disks come first
// (indexes 0-19), then SCSI (20-275), XT, the RAID controllers and
// partitionable md arrays last.
#include "linux/BlockDeviceRules.h"

#include <cstring>

// How one family of majors tells a whole disk and a partition apart.
struct T_DiskRule
{
    bool hasWholeDisk;     // false: the family holds no numbered disk
    uint32_t wholeMask;    // whole disk when minor & ~wholeMask is 0
    uint32_t partMask;     // kind 2 appends when minor & partMask is not 0
    uint32_t indexBase;    // disk index = indexBase + minor / minorStep
    // Minors per numbered disk; with SCSI's step of 16, minors 16-31 are the second disk of a
    // major.
    uint32_t minorStep;
    uint32_t appendBelow;  // kind 2 appends when minor < appendBelow (0: unused)
    bool appendAlways;
};

static T_DevicePlacement placement(T_DevicePlacement::T_Action action, uint32_t index)
{
    T_DevicePlacement result;
    result.action = action;
    result.index = index;
    return result;
}

static T_DevicePlacement skip() { return placement(T_DevicePlacement::kSkip, 0); }

static bool inRange(uint32_t value, uint32_t low, uint32_t high)
{
    return value >= low && value <= high;
}

// A floppy scan always skips here. Partition tests come before the whole-disk test, so a partition
// is never a candidate. For major 8 minor 16, 16 & ~0xF0 is 0, so a disk scan stores it at 20 +
// 16/16 = 21. Minor 17 has 17 & 0xF = 1, so a mountable scan appends it and a disk scan skips it.
static T_DevicePlacement applyRule(const T_DiskRule& rule, uint32_t minor, int kind)
{
    bool whole = rule.hasWholeDisk && (minor & ~rule.wholeMask) == 0;
    if (kind == kScanDisks)
        return whole ? placement(T_DevicePlacement::kStoreAtIndex,
                                 rule.indexBase + minor / rule.minorStep)
                     : skip();
    if (kind != kScanMountable)
        return skip();
    bool append = rule.appendAlways
               || (rule.appendBelow != 0 && minor < rule.appendBelow)
               || (rule.partMask != 0 && (minor & rule.partMask) != 0);
    if (append)
        return placement(T_DevicePlacement::kAppend, 0);
    return whole ? placement(T_DevicePlacement::kCandidate, 0) : skip();
}

static T_DiskRule diskRule(uint32_t wholeMask, uint32_t partMask, uint32_t indexBase, uint32_t minorStep)
{
    T_DiskRule rule = { true, wholeMask, partMask, indexBase, minorStep, 0, false };
    return rule;
}

// A family with no numbered disks: disk scans skip it, and mountable scans append minors below
// appendBelow, or every minor when appendAlways is set.
static T_DiskRule listOnlyRule(uint32_t appendBelow, bool appendAlways)
{
    T_DiskRule rule = { false, 0, 0, 0, 1, appendBelow, appendAlways };
    return rule;
}

// IDE-style disks: minors 0 and 64 are the two whole disks of a major.
static T_DevicePlacement placeTwoDiskMajor(uint32_t indexBase, uint32_t minor, int kind)
{
    if (kind == kScanDisks)
        return minor == 0 || minor == 64
             ? placement(T_DevicePlacement::kStoreAtIndex, indexBase + (minor == 64 ? 1 : 0))
             : skip();
    if (kind != kScanMountable)
        return skip();
    if ((minor & 0x3F) != 0)
        return placement(T_DevicePlacement::kAppend, 0);
    return minor == 0 || minor == 64 ? placement(T_DevicePlacement::kCandidate, 0) : skip();
}

// Major 9 arrays are listed, never numbered. Other majors number one disk per 64 minors from 1030:
// minor 64 goes to 1031, and minor 65 is appended.
static T_DevicePlacement placeMdArray(uint32_t major, uint32_t minor, int kind)
{
    if (major == 9)
        return applyRule(listOnlyRule(256, false), minor, kind);
    return applyRule(diskRule(0x3FC0, 0x3F, 1030, 64), minor, kind);
}

static T_DevicePlacement placeInDev(const char* path, uint32_t major, uint32_t minor, int kind)
{
    if (major == 2) {
        // Only minors 0-3 and 128-131 pass; minor 129 gets index 1 + 4 = 5.
        if (kind != kScanFloppies || (minor & ~0x83u) != 0)
            return skip();
        return placement(T_DevicePlacement::kStoreAtIndex, (minor & 3) + ((minor & 0x80) ? 4 : 0));
    }
    // Floppies come only from major 2 in /dev.
    if (kind == kScanFloppies)
        return skip();

    static const struct { uint32_t major; uint32_t indexBase; } kIdeMajors[] = {
        { 3, 0 }, { 22, 2 }, { 33, 4 }, { 34, 6 }, { 56, 8 }, { 57, 10 },
    };
    for (const auto& ide : kIdeMajors)
        if (major == ide.major)
            return placeTwoDiskMajor(ide.indexBase, minor, kind);
    // Majors 88-91 continue the IDE numbering: 88 maps to 12 and 91 to 18.
    if (inRange(major, 88, 91))
        return placeTwoDiskMajor(major * 2 - 164, minor, kind);
    if (major == 13)
        return placeTwoDiskMajor(276, minor, kind);

    // The SCSI majors fill 20-275 without gaps: major 8 gives 20-35, 65 starts at 36, 71 ends at
    // 147, 128 starts at 148 and 135 ends at 275.
    if (major == 8)
        return applyRule(diskRule(0xF0, 0xF, 20, 16), minor, kind);
    if (inRange(major, 65, 71))
        return applyRule(diskRule(0xF0, 0xF, major * 16 - 1004, 16), minor, kind);
    if (inRange(major, 128, 135))
        return applyRule(diskRule(0xF0, 0xF, major * 16 - 1900, 16), minor, kind);
    if (major == 259)
        return applyRule(listOnlyRule(0, true), minor, kind);
    if (major == 9)
        return applyRule(listOnlyRule(256, false), minor, kind);
    // Any other major under a /dev/md name is handled as an md array.
    if (strncmp(path, "/dev/md", 7) == 0)
        return placeMdArray(major, minor, kind);
    return skip();
}

T_DevicePlacement placeBlockDevice(const char* directory, const char* path, uint32_t major,
                                   uint32_t minor, int kind)
{
    // Directory names are compared exactly, so "/dev/" with a trailing slash does not take this
    // branch.
    if (strcmp(directory, "/dev") == 0)
        return placeInDev(path, major, minor, kind);
    if (kind == kScanFloppies)
        return skip();
    if (strcmp(directory, "/dev/rd") == 0) {
        // For major 49 minor 8, the base is 49 * 8 - 106 = 286, plus 8 / 8 = 1, giving 287.
        if (inRange(major, 48, 55))
            return applyRule(diskRule(0xF8, 7, major * 8 - 106, 8), minor, kind);
        if (inRange(major, 136, 143))
            return applyRule(diskRule(0xF8, 7, major * 8 - 746, 8), minor, kind);
        return skip();
    }
    if (strcmp(directory, "/dev/cciss") == 0)
        return inRange(major, 104, 111) ? applyRule(diskRule(0xF0, 0xF, major * 16 - 874, 16), minor, kind)
                                        : skip();
    if (strcmp(directory, "/dev/ataraid") == 0)
        return major == 114 ? applyRule(diskRule(0xF0, 0xF, 918, 16), minor, kind) : skip();
    if (strcmp(directory, "/dev/iseries") == 0)
        return major == 112 ? applyRule(diskRule(0xF8, 7, 934, 8), minor, kind) : skip();
    // Whole disks here are minors 0, 32, ..., 224. Major 161 minor 32 gets 161 * 32 - 4154 + 1 =
    // 999.
    if (strcmp(directory, "/dev/sx8") == 0)
        return major == 160 || major == 161
             ? applyRule(diskRule(0xE0, 0x1F, major * 32 - 4154, 32), minor, kind)
             : skip();
    // Every mapper device except majors 1 and 7 is appended in a mountable scan; none is numbered.
    if (strcmp(directory, "/dev/mapper") == 0)
        return major != 1 && major != 7 ? applyRule(listOnlyRule(0, true), minor, kind) : skip();
    if (strcmp(directory, "/dev/md") == 0)
        return placeMdArray(major, minor, kind);
    return skip();
}
