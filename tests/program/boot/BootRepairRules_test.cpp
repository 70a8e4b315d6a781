// The small rules of the boot repairs: usable geometries, the cylinder
// note, the disk-definition bytes per filesystem, the MBR status bytes and
// the ext2 superblock copy made ready to be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "filesystems/ext2/Ext2SuperBlock.h"
#include "imaging/streams/LittleEndian.h"
#include "program/boot/BootPartitionChange.h"
#include "program/boot/BootSectorCopy.h"
#include "program/boot/BootSectorGeometry.h"
#include "program/boot/BootsectFiles.h"

// The table pins both bounds: heads from 1 to 256 and sectors from 1 to 63 pass, while 257 heads,
// 64 sectors, a zero in either value or a negative head count fail.
TEST(BootGeometryRules, UsableGeometriesStayWithinChsAddresses)
{
    static const struct { int64_t heads; int64_t sectors; bool usable; } cases[] = {
        { 255, 63, true }, { 256, 63, true }, { 1, 1, true },
        { 257, 63, false }, { 255, 64, false }, { 0, 63, false }, { 16, 0, false },
        { -1, 63, false },
    };
    for (const auto& c : cases) {
        // Names the failing row in the failure message, as "257/63".
        SCOPED_TRACE(std::to_string(c.heads) + "/" + std::to_string(c.sectors));
        EXPECT_EQ(isUsableGeometry(c.heads, c.sectors), c.usable);
    }
}

TEST(BootGeometryRules, CylinderNoteWhenThePartitionDoesNotFillCylinders)
{
    // With 255 heads and 63 sectors a cylinder holds 16065 sectors, and the note is expected
    // exactly when first plus count is not a multiple of it: row one ends at 63 + 1028097 =
    // 1028160 = 64 × 16065, row two ends 63 sectors later, row four ends at 13 × 16065, and with
    // 254 heads a cylinder is 16002 sectors, so 1028160 leaves 4032 over.
    static const struct { uint64_t count; uint64_t first; uint32_t heads; uint32_t sectors; bool note; } cases[] = {
        { 1028097, 63, 255, 63, false },   // ends on a cylinder boundary
        { 1028160, 63, 255, 63, true },    // 63 sectors past one
        { 1028160, 0, 255, 63, false },    // a whole disk of 64 cylinders
        { 16065 * 10 - 63, 16065 * 3 + 63, 255, 63, false },
        { 1028097, 63, 254, 63, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.first));
        EXPECT_EQ(needsCylinderNote(c.count, c.first, c.heads, c.sectors), c.note);
    }
}

TEST(BootGeometryRules, DiskNumberLiesAt0x40OnlyForFat32)
{
    // Only kind 3 moves the disk number to 0x40; kinds 1, 2 and 4 keep it at 0x24.
    EXPECT_EQ(bootDiskNumberOffset(1), 0x24u);
    EXPECT_EQ(bootDiskNumberOffset(2), 0x24u);
    EXPECT_EQ(bootDiskNumberOffset(3), 0x40u);
    EXPECT_EQ(bootDiskNumberOffset(4), 0x24u);
}

TEST(BootsectRules, DefinitionBytesByFilesystem)
{
    static const struct { int kind; const char* ranges; } cases[] = {
        { 1, "13-24" },
        { 2, "13-24" },
        { 3, "13-27 40" },
        { 4, "15 18-1f 24 28-2f" },
        { 5, "" },
        { 0, "" },
    };
    // Each kind's per-byte predicate is turned into hexadecimal ranges over a 512-byte sector, so
    // bytes 0x13 to 0x27 plus 0x40 read "13-27 40", and a kind with no bytes gives an empty
    // string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string ranges;
        for (unsigned i = 0; i < 512; ++i) {
            // Skips bytes outside the set and bytes that continue a run, so each run is written
            // once, starting from its first byte.
            if (!isBootDefinitionByte(c.kind, i) || (i > 0 && isBootDefinitionByte(c.kind, i - 1)))
                continue;
            unsigned last = i;
            // Grows the run while the next byte belongs to the set, stopping at byte 511.
            while (last + 1 < 512 && isBootDefinitionByte(c.kind, last + 1))
                ++last;
            char text[16];
            // A lone byte prints as one lowercase hex number, a run as first-last, as in "18-1f".
            snprintf(text, sizeof text, last == i ? "%x" : "%x-%x", i, last);
            ranges += (ranges.empty() ? "" : " ") + std::string(text);
        }
        EXPECT_EQ(ranges, c.ranges);
    }
}

TEST(BootPartitionRules, StateTextAndMark)
{
    uint8_t mbr[512];
    // The 0x5A fill makes any write outside the status bytes show up in the final memcmp.
    memset(mbr, 0x5A, sizeof mbr);
    // Clears the status byte of each of the four 16-byte partition entries that start at offset
    // 446.
    for (int i = 0; i < 4; ++i)
        mbr[446 + 16 * i] = 0;
    // The text is allocated on the heap and released with free after each check.
    char* text = bootPartitionStateText(mbr);
    EXPECT_STREQ(text, "Currently, there is no boot partition.");
    free(text);

    // Entries 1 and 3, counted from 1, get 0x80, which the text must list as "1, 3".
    mbr[446] = 0x80;
    mbr[446 + 32] = 0x80;
    text = bootPartitionStateText(mbr);
    EXPECT_STREQ(text, "The current boot partition is partition number 1, 3.");
    free(text);

    uint8_t before[512];
    memcpy(before, mbr, sizeof mbr);
    // Partition 4 is counted from 1, so entry index 3 must become 0x80 and every other status byte
    // 0, entry 1's former 0x80 included.
    markBootPartition(mbr, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mbr[446 + 16 * i], i == 3 ? 0x80 : 0);
        // Putting the old status bytes back lets the memcmp prove that marking changed no other
        // byte.
        mbr[446 + 16 * i] = before[446 + 16 * i];
    }
    EXPECT_EQ(memcmp(mbr, before, sizeof mbr), 0);
}

// A superblock copy of group 1 against its primary: after the alignment
// only real differences remain, and the copy to write is group 0, not
// clean, with a checksum e2fsck accepts when the volume keeps them.
TEST(BootCopyRules, Ext2CopyAlignedAndPrepared)
{
    // Runs once without and once with the metadata checksum feature in the read-only compatible
    // set.
    for (bool checksums : { false, true }) {
        SCOPED_TRACE(checksums);
        unsigned char primary[1024];
        memset(primary, 0x21, sizeof primary);
        writeLe32(primary + kSbRevLevel, 1);
        writeLe32(primary + kSbFeatureRoCompat, checksums ? (uint32_t)kExt2RoCompatMetadataCsum : 0u);
        writeLe16(primary + kSbBlockGroupNr, 0);
        writeLe16(primary + kSbState, 1);
        unsigned char copy[1024];
        memcpy(copy, primary, sizeof copy);
        // The copy differs from the primary in its group number and in the fields at 0x2C, 0x30,
        // 0x34 and 0x40; the memcmp below requires alignment to give all of them the primary's
        // values.
        writeLe16(copy + kSbBlockGroupNr, 1);
        writeLe32(copy + 0x2C, 7);
        writeLe32(copy + 0x30, 8);
        writeLe16(copy + 0x34, 9);
        writeLe32(copy + 0x40, 10);

        alignExt2Superblocks(primary, copy);
        EXPECT_EQ(memcmp(primary, copy, sizeof copy), 0);

        // Preparing must clear bit 0 of the state, which the primary had set, and put the group
        // number to 0.
        prepareExt2Superblock(copy);
        EXPECT_EQ(readLe16(copy + kSbState) & 1, 0);
        EXPECT_EQ(readLe16(copy + kSbBlockGroupNr), 0);
        uint32_t sum = readLe32(copy + kSbChecksum);
        // The stored checksum must equal the computed one only when the feature is set; without
        // the feature the test expects the two to differ.
        EXPECT_EQ(sum == ext2SuperBlockChecksum(copy), checksums);
    }
}
