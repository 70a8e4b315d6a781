// Partition names of the device families, and media descriptors.
#include "linux/DeviceFamilies.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include "host/FloppyMedia.h"

// stripPartitionNumber returns a new string, freed after each case, and reports through its flag
// whether trailing digits were cut; an all-digit name like "7" leaves an empty disk name.
TEST(DeviceFamilies, StripPartitionNumber)
{
    static const struct { const char* path; const char* disk; bool partition; } cases[] = {
        { "/dev/sda12", "/dev/sda", true },
        { "/dev/sda", "/dev/sda", false },
        { "/dev/md_d0p1", "/dev/md_d0", true },
        { "/dev/md0", "/dev/md0", false },          // an array, not a partition of /dev/md
        { "/dev/md/d0p2", "/dev/md/d0", true },
        { "/dev/md/1", "/dev/md/1", false },
        { "/dev/cciss/c0d0p1", "/dev/cciss/c0d0", true },
        { "/dev/cciss/c0d0", "/dev/cciss/c0d0", false },
        { "/dev/rd/c0d1p3", "/dev/rd/c0d1", true },
        { "/dev/mapper/vg-lv1", "/dev/mapper/vg-lv", true },
        { "/dev/nvme0n1", "/dev/nvme0n", true },    // stripped like a partition
        { "/dev/hda", "/dev/hda", false },
        { "7", "", true },
        { "", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The flag starts at the opposite of the expected value, so a pass proves the function
        // wrote it.
        bool partition = !c.partition;
        char* disk = stripPartitionNumber(c.path, &partition);
        EXPECT_STREQ(disk, c.disk);
        EXPECT_EQ(partition, c.partition);
        free(disk);
    }
}

TEST(DeviceFamilies, PartitionDevicePrefix)
{
    // In these cases "p" is appended where the disk name ends in a digit, and nothing where it
    // ends in a letter.
    static const struct { const char* disk; const char* prefix; } cases[] = {
        { "/dev/sda", "/dev/sda" },
        { "/dev/md_d0", "/dev/md_d0p" },
        { "/dev/md0", "/dev/md0p" },
        { "/dev/cciss/c0d0", "/dev/cciss/c0d0p" },
        { "/dev/iseries/vda", "/dev/iseries/vda" },
        { "/dev/mapper/root", "/dev/mapper/root" },
        { "/dev/ataraid/d0", "/dev/ataraid/d0p" },
        { "/images/disk", "/images/disk" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        char* prefix = partitionDevicePrefix(c.disk);
        EXPECT_STREQ(prefix, c.prefix);
        free(prefix);
    }
}

TEST(FloppyMedia, DescriptorBySize)
{
    // A count outside the table gives back the default passed in, 0x12; the last case, 2880
    // shifted left 32 bits, checks that the count is not cut to 32 bits before matching.
    static const struct { uint64_t sectors; uint8_t descriptor; } cases[] = {
        { 320, 0xFE }, { 360, 0xFC }, { 640, 0xFF }, { 720, 0xFD },
        { 1440, 0xF9 }, { 2400, 0xF9 }, { 2880, 0xF0 }, { 5760, 0xF0 },
        { 1000, 0x12 }, { 0, 0x12 }, { 2880ull << 32, 0x12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectors);
        EXPECT_EQ(mediaDescriptorFromSectorCount(c.sectors, 0x12), c.descriptor);
    }
}
