// The numbering of floppies and disks and the choice of mountable devices
// by directory, major and minor.
#include "linux/BlockDeviceRules.h"

#include <gtest/gtest.h>

namespace {

const T_DevicePlacement::T_Action kSkip = T_DevicePlacement::kSkip;
const T_DevicePlacement::T_Action kStore = T_DevicePlacement::kStoreAtIndex;
const T_DevicePlacement::T_Action kAppend = T_DevicePlacement::kAppend;
const T_DevicePlacement::T_Action kCandidate = T_DevicePlacement::kCandidate;

// The kind is 0 for floppies, 1 for numbered disks and 2 for mountable devices, matching the three
// tests below; index is compared only for kStore.
struct RuleCase
{
    const char* directory;
    const char* name;
    uint32_t major, minor;
    int kind;
    T_DevicePlacement::T_Action action;
    uint32_t index;
};

// Each case joins directory and name into the path, places it, and compares the action, and also
// the index when the device is stored.
void checkCases(const RuleCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const RuleCase& c = cases[i];
        std::string path = std::string(c.directory) + "/" + c.name;
        SCOPED_TRACE(path + " " + std::to_string(c.major) + ":" + std::to_string(c.minor)
                     + " kind " + std::to_string(c.kind));
        T_DevicePlacement placed = placeBlockDevice(c.directory, path.c_str(), c.major, c.minor, c.kind);
        EXPECT_EQ(placed.action, c.action);
        if (c.action == kStore) {
            EXPECT_EQ(placed.index, c.index);
        }
    }
}

}  // namespace

TEST(BlockDeviceRules, Floppies)
{
    // Minors 0 to 3 give indexes 0 to 3 and minors 128 to 131 give 4 to 7. Another minor is a
    // format node and is skipped, as is any other kind, any other major, or a device outside /dev
    // itself.
    static const RuleCase cases[] = {
        { "/dev", "fd0", 2, 0, 0, kStore, 0 },
        { "/dev", "fd1", 2, 1, 0, kStore, 1 },
        { "/dev", "fd3", 2, 3, 0, kStore, 3 },
        { "/dev", "fd4", 2, 128, 0, kStore, 4 },
        { "/dev", "fd7", 2, 131, 0, kStore, 7 },
        { "/dev", "fd0u1440", 2, 28, 0, kSkip, 0 },   // a format node of fd0
        { "/dev", "fd0", 2, 0, 1, kSkip, 0 },         // not a disk
        { "/dev", "fd0", 2, 0, 2, kSkip, 0 },
        { "/dev", "sda", 8, 0, 0, kSkip, 0 },         // floppies only
        { "/dev/rd", "fd0", 2, 0, 0, kSkip, 0 },      // only directly in /dev
    };
    checkCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// IDE majors hold two drives each, at minor 0 and minor 64: 3 gives 0 and 1, 22 gives 2 and 3, and
// so on up to 91:64 as 19. SCSI starts at 20 and adds minor / 16 within each major, 16 per major:
// sdp at 8:240 is 20 + 15 = 35, and 71:240 ends the first group at 147.
TEST(BlockDeviceRules, DiskIndexes)
{
    // Controller directories take their own ranges; for example, cciss starts at 790 and adds 16
    // per major plus minor / 16, so 111:240 is 790 + 112 + 15 = 917. Partitions such as hda1 or
    // sda1 are skipped, and so are minors outside the drive slots, plain md, nvme, loop, mapper,
    // and majors not known for their directory.
    static const RuleCase cases[] = {
        { "/dev", "hda", 3, 0, 1, kStore, 0 },
        { "/dev", "hdb", 3, 64, 1, kStore, 1 },
        { "/dev", "hdc", 22, 0, 1, kStore, 2 },
        { "/dev", "hde", 33, 0, 1, kStore, 4 },
        { "/dev", "hdg", 34, 64, 1, kStore, 7 },
        { "/dev", "hdi", 56, 0, 1, kStore, 8 },
        { "/dev", "hdk", 57, 64, 1, kStore, 11 },
        { "/dev", "hdm", 88, 0, 1, kStore, 12 },
        { "/dev", "hdt", 91, 64, 1, kStore, 19 },
        { "/dev", "hda1", 3, 1, 1, kSkip, 0 },
        { "/dev", "hda-odd", 3, 128, 1, kSkip, 0 },
        { "/dev", "sda", 8, 0, 1, kStore, 20 },
        { "/dev", "sdp", 8, 240, 1, kStore, 35 },
        { "/dev", "sda1", 8, 1, 1, kSkip, 0 },
        { "/dev", "sdq", 65, 0, 1, kStore, 36 },
        { "/dev", "sddx", 71, 240, 1, kStore, 147 },
        { "/dev", "sdef", 128, 0, 1, kStore, 148 },
        { "/dev", "sdiv", 135, 240, 1, kStore, 275 },
        { "/dev", "xda", 13, 0, 1, kStore, 276 },
        { "/dev", "xdb", 13, 64, 1, kStore, 277 },
        { "/dev/rd", "c0d0", 48, 0, 1, kStore, 278 },
        { "/dev/rd", "c0d1", 48, 8, 1, kStore, 279 },
        { "/dev/rd", "c7d31", 55, 248, 1, kStore, 365 },
        { "/dev/rd", "c8d0", 136, 0, 1, kStore, 342 },
        { "/dev/rd", "c0d0p1", 48, 1, 1, kSkip, 0 },
        { "/dev/cciss", "c0d0", 104, 0, 1, kStore, 790 },
        { "/dev/cciss", "c7d15", 111, 240, 1, kStore, 917 },
        { "/dev/ataraid", "d0", 114, 0, 1, kStore, 918 },
        { "/dev/ataraid", "d15", 114, 240, 1, kStore, 933 },
        { "/dev/iseries", "vda", 112, 0, 1, kStore, 934 },
        { "/dev/iseries", "vdb", 112, 8, 1, kStore, 935 },
        { "/dev/sx8", "0", 160, 0, 1, kStore, 966 },
        { "/dev/sx8", "15", 161, 224, 1, kStore, 1005 },
        { "/dev/sx8", "0p1", 160, 1, 1, kSkip, 0 },
        { "/dev", "md_d0", 254, 0, 1, kStore, 1030 },
        { "/dev", "md_d1", 254, 64, 1, kStore, 1031 },
        { "/dev/md", "d2", 254, 128, 1, kStore, 1032 },
        { "/dev", "md0", 9, 0, 1, kSkip, 0 },          // plain md arrays get no number
        { "/dev", "nvme0n1", 259, 0, 1, kSkip, 0 },
        { "/dev", "loop0", 7, 0, 1, kSkip, 0 },
        { "/dev", "vda", 252, 0, 1, kSkip, 0 },        // unknown major outside md names
        { "/dev/cciss", "c0d0", 8, 0, 1, kSkip, 0 },   // major of another directory
        { "/dev/mapper", "root", 253, 0, 1, kSkip, 0 },
    };
    checkCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(BlockDeviceRules, MountableDevices)
{
    // Whole disks of the numbered families are candidates and their partitions are appended. nvme,
    // plain md and mapper nodes are appended even when whole. loop and ram majors are skipped, as
    // are minors past the family's range, such as hda-odd at 3:128 and md-big at 9:256, and any
    // device in an unknown directory.
    static const RuleCase cases[] = {
        { "/dev", "hda", 3, 0, 2, kCandidate, 0 },
        { "/dev", "hda1", 3, 1, 2, kAppend, 0 },
        { "/dev", "hdb63", 3, 127, 2, kAppend, 0 },
        { "/dev", "hda-odd", 3, 128, 2, kSkip, 0 },
        { "/dev", "sdb", 8, 16, 2, kCandidate, 0 },
        { "/dev", "sdb1", 8, 17, 2, kAppend, 0 },
        { "/dev", "sdq2", 65, 2, 2, kAppend, 0 },
        { "/dev", "xda1", 13, 1, 2, kAppend, 0 },
        { "/dev", "xda", 13, 0, 2, kCandidate, 0 },
        { "/dev", "nvme0n1", 259, 0, 2, kAppend, 0 },
        { "/dev", "nvme0n1p1", 259, 1, 2, kAppend, 0 },
        { "/dev", "md0", 9, 0, 2, kAppend, 0 },
        { "/dev", "md-big", 9, 256, 2, kSkip, 0 },
        { "/dev", "md_d0", 254, 0, 2, kCandidate, 0 },
        { "/dev", "md_d0p1", 254, 1, 2, kAppend, 0 },
        { "/dev", "loop0", 7, 0, 2, kSkip, 0 },
        { "/dev/rd", "c0d0p1", 48, 1, 2, kAppend, 0 },
        { "/dev/rd", "c0d0", 48, 0, 2, kCandidate, 0 },
        { "/dev/cciss", "c0d0p1", 104, 1, 2, kAppend, 0 },
        { "/dev/ataraid", "d0p1", 114, 1, 2, kAppend, 0 },
        { "/dev/iseries", "vda1", 112, 1, 2, kAppend, 0 },
        { "/dev/sx8", "0p1", 160, 1, 2, kAppend, 0 },
        { "/dev/mapper", "root", 253, 0, 2, kAppend, 0 },
        { "/dev/mapper", "ram", 1, 0, 2, kSkip, 0 },
        { "/dev/mapper", "loop", 7, 0, 2, kSkip, 0 },
        { "/dev/md", "0", 9, 0, 2, kAppend, 0 },
        { "/dev/md", "d0p1", 254, 1, 2, kAppend, 0 },
        { "/dev/md", "d0", 254, 0, 2, kCandidate, 0 },
        { "/dev/unknown", "sda1", 8, 1, 2, kSkip, 0 },
    };
    checkCases(cases, sizeof(cases) / sizeof(cases[0]));
}
