// Ext2Desc_test.cpp -- group descriptors of mke2fs images against
// dumpe2fs: locations, counters, flags, and all three checksum kinds.
#include "filesystems/ext2/Ext2Desc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesystems/ext2/Ext2Crc.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/TestPaths.h"

namespace {

// One mke2fs image per case: a name for the trace, a size in KiB, the mke2fs options, and the
// checksum kind that Ext2ImageMetadata must report for it.
struct ImageCase
{
    const char* name;
    uint64_t sizeKiB;
    const char* options;
    int kind;
};

// The cases cover all three checksum kinds, 32- and 64-byte descriptors (the 64bit feature), a 4
// KiB block size and a meta_bg layout. The flipped-byte test skips the no-checksum entry.
const ImageCase kCases[] = {
    { "no checksum", 8192, "-b 1024 -g 1024 -I 128 -O none,sparse_super,filetype,resize_inode", kExt2DescNoChecksum },
    { "gdt_csum 32 bytes", 12288, "-b 1024 -g 1024 -I 256 -O none,uninit_bg,sparse_super,filetype,extent,flex_bg", kExt2DescGdtCsum },
    { "gdt_csum 64 bytes", 12288, "-b 1024 -g 1024 -I 256 -O none,uninit_bg,64bit,sparse_super,filetype,extent,flex_bg", kExt2DescGdtCsum },
    { "metadata_csum 32 bytes", 12288, "-b 1024 -g 1024 -I 256 -O none,metadata_csum,sparse_super,filetype,extent,flex_bg", kExt2DescMetadataCsum },
    { "metadata_csum 64 bytes 4 KiB", 65536, "-b 4096 -g 2048 -I 256 -O none,metadata_csum,64bit,sparse_super,filetype,extent,flex_bg,resize_inode", kExt2DescMetadataCsum },
    { "metadata_csum meta_bg", 40960, "-b 1024 -g 1024 -I 256 -O none,metadata_csum,64bit,meta_bg,sparse_super,filetype,extent", kExt2DescMetadataCsum },
};

}  // namespace

// For every image, each group descriptor read through Ext2ImageMetadata must pass its own checksum
// and match the per-group values dumpe2fs prints.
TEST(Ext2Desc, DescriptorsAgreeWithDumpe2fs)
{
    ScratchDirectory scratch;
    for (const ImageCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        ASSERT_TRUE(makeExt2Image(path, c.sizeKiB, c.options));
        Ext2ImageMetadata m;
        ASSERT_TRUE(m.load(path));
        EXPECT_EQ(c.kind, m.kind);
        std::vector<Ext2DumpGroup> groups = dumpe2fsGroups(path);
        // This is an ASSERT because the loop below indexes the dumpe2fs groups by descriptor
        // number; a count mismatch would make every later comparison meaningless.
        ASSERT_EQ(groups.size(), m.sb.getGroupCount());
        uint32_t blockSize = m.sb.getBlockSize();
        for (uint32_t g = 0; g < groups.size(); g++) {
            SCOPED_TRACE(g);
            Ext2Desc d = m.descriptor(g);
            EXPECT_TRUE(d.checkChecksum());
            EXPECT_EQ(groups[g].blockBitmap, d.getBlockBitmap());
            EXPECT_EQ(groups[g].inodeBitmap, d.getInodeBitmap());
            EXPECT_EQ(groups[g].inodeTable, d.getInodeTable());
            EXPECT_EQ(groups[g].freeBlocks, d.getFreeBlocks());
            EXPECT_EQ(groups[g].freeInodes, d.getFreeInodes());
            EXPECT_EQ(groups[g].directories, d.getUsedDirs());
            // With no checksum kind, getUnusedInodes reports 0 whatever dumpe2fs prints.
            EXPECT_EQ(c.kind == kExt2DescNoChecksum ? 0 : groups[g].unusedInodes, d.getUnusedInodes());
            // dumpe2fs reports the uninit flags, so they are inverted: a group marked BLOCK_UNINIT
            // has no initialised block bitmap.
            EXPECT_EQ(!groups[g].blockUninit, d.isBlockBitmapInitialised());
            EXPECT_EQ(!groups[g].inodeUninit, d.isInodeTableInitialised());
            if (d.isBlockBitmapInitialised()) {
                // The bitmap block sits at block number × block size in the image. Its checksum
                // covers only blocksPerGroup / 8 bytes; for example, 1024 blocks per group gives
                // 128 bytes of the 1024-byte block.
                std::string bitmap = readBytes(path, d.getBlockBitmap() * blockSize, blockSize);
                EXPECT_TRUE(d.checkBlockBitmapChecksum(bitmap.data(), m.sb.getBlocksPerGroup() / 8));
            }
            if (d.isInodeTableInitialised()) {
                // The inode bitmap is checked only when the inode table is initialised. Its
                // checksum covers inodesPerGroup / 8 bytes.
                std::string bitmap = readBytes(path, d.getInodeBitmap() * blockSize, blockSize);
                EXPECT_TRUE(d.checkInodeBitmapChecksum(bitmap.data(), m.sb.getInodesPerGroup() / 8));
            }
            // Bytes 30 and 31 hold the stored checksum, little-endian. Recomputing it must
            // reproduce exactly what mke2fs wrote.
            uint16_t stored = d.getBytes()[30] | d.getBytes()[31] << 8;
            d.updateChecksum();
            EXPECT_EQ(stored, d.getBytes()[30] | d.getBytes()[31] << 8);
        }
    }
}

// Bit 0x10 is flipped in every byte up to getDescriptorSize (32 or 64), except the two checksum
// bytes. Each flip must fail the check, and flipping it back must pass again.
TEST(Ext2Desc, OneFlippedByteFailsTheChecksum)
{
    ScratchDirectory scratch;
    for (const ImageCase& c : kCases) {
        if (c.kind == kExt2DescNoChecksum)
            continue;
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        ASSERT_TRUE(makeExt2Image(path, c.sizeKiB, c.options));
        Ext2ImageMetadata m;
        ASSERT_TRUE(m.load(path));
        uint32_t size = m.sb.getDescriptorSize();
        for (uint32_t offset = 0; offset < size; offset++) {
            if (offset == 30 || offset == 31)
                continue;
            SCOPED_TRACE(offset);
            Ext2Desc d = m.descriptor(1);
            d.getBytes()[offset] ^= 0x10;
            EXPECT_FALSE(d.checkChecksum());
            d.getBytes()[offset] ^= 0x10;
            EXPECT_TRUE(d.checkChecksum());
        }
        // The group number is covered too.
        Ext2Desc other(m.descriptor(1).getBytes(), size, 2, m.seed, m.kind);
        EXPECT_FALSE(other.checkChecksum());
    }
}

// With a 32-byte descriptor each field keeps only its low 16 or 32 bits. Bytes 32 to 63 are preset
// to 0xAB, so any write past the narrow descriptor shows up in the loop at the end.
TEST(Ext2Desc, NarrowDescriptorsNeverTouchByteThirtyTwo)
{
    unsigned char bytes[64];
    memset(bytes, 0xAB, sizeof(bytes));
    memset(bytes, 0, 32);
    Ext2Desc d(bytes, 32, 0, 0, kExt2DescMetadataCsum);
    // The narrow descriptor has no high half, so 0xFFFF + 1 wraps to 0.
    d.addFreeBlocks(0xFFFF);
    d.addFreeBlocks(1);
    EXPECT_EQ(0u, d.getFreeBlocks());
    // Subtracting 1 from 0 wraps to 0xFFFF.
    d.subFreeInodes(1);
    EXPECT_EQ(0xFFFFu, d.getFreeInodes());
    // 0x123456789 keeps only its low 32 bits, 0x23456789.
    d.setBlockBitmap(0x123456789ull);
    EXPECT_EQ(0x23456789ull, d.getBlockBitmap());
    unsigned char bitmap[128] = { 1, 2, 3 };
    d.setBlockBitmapChecksum(bitmap, sizeof(bitmap));
    EXPECT_TRUE(d.checkBlockBitmapChecksum(bitmap, sizeof(bitmap)));
    // 0x12345 keeps only its low 16 bits, 0x2345.
    d.setUnusedInodes(0x12345);
    EXPECT_EQ(0x2345u, d.getUnusedInodes());
    d.updateChecksum();
    for (int i = 32; i < 64; i++)
        EXPECT_EQ(0xAB, bytes[i]) << i;
}

// A 64-byte descriptor splits each counter into a low and a high 16-bit half. 0xFFFF + 1 = 0x10000
// carries: low bytes 12 and 13 become 0 and high byte 44 becomes 1.
TEST(Ext2Desc, WideCountersCarryIntoTheHighHalf)
{
    unsigned char bytes[64] = { 0 };
    Ext2Desc d(bytes, 64, 0, 0, kExt2DescMetadataCsum);
    d.addFreeBlocks(0xFFFF);
    d.addFreeBlocks(1);
    EXPECT_EQ(0x10000u, d.getFreeBlocks());
    EXPECT_EQ(0, bytes[12] | bytes[13]);
    EXPECT_EQ(1, bytes[44]);
    // The borrow crosses back over the halves: 0x10000 − 1 = 0xFFFF.
    d.subFreeBlocks(1);
    EXPECT_EQ(0xFFFFu, d.getFreeBlocks());
    // 0x20000 − 1 = 0x1FFFF, so the used-directory counter also borrows from its high half.
    d.addUsedDirs(0x20000);
    d.subUsedDirs(1);
    EXPECT_EQ(0x1FFFFu, d.getUsedDirs());
    unsigned char bitmap[16] = { 9 };
    d.setInodeBitmapChecksum(bitmap, sizeof(bitmap));
    // With descriptor seed 0 the expected value is crc32cUpdate from 0 over the bitmap. Its low
    // half is stored at bytes 26–27 and its high half at 58–59.
    uint32_t crc = crc32cUpdate(0, bitmap, sizeof(bitmap));
    EXPECT_EQ(crc & 0xFFFF, (uint32_t)(bytes[26] | bytes[27] << 8));
    EXPECT_EQ(crc >> 16, (uint32_t)(bytes[58] | bytes[59] << 8));
    bytes[59] ^= 1;   // a wide descriptor compares both halves
    EXPECT_FALSE(d.checkInodeBitmapChecksum(bitmap, sizeof(bitmap)));
}

// Both views share one buffer, group 3 and seed 0x1234. Under gdt_csum, changing byte 40 breaks
// the wide checksum. Once the narrow checksum is written, byte 40 no longer matters.
TEST(Ext2Desc, GdtCsumOfAWideDescriptorCoversItsUpperHalf)
{
    unsigned char bytes[64] = { 0 };
    Ext2Desc wide(bytes, 64, 3, 0x1234, kExt2DescGdtCsum);
    Ext2Desc narrow(bytes, 32, 3, 0x1234, kExt2DescGdtCsum);
    wide.updateChecksum();
    bytes[40] = 1;
    EXPECT_FALSE(wide.checkChecksum());
    narrow.updateChecksum();
    bytes[40] = 2;
    EXPECT_TRUE(narrow.checkChecksum());
}

// Under kExt2DescNoChecksum the uninit flags in byte 18 and the unused-inode count in byte 28 are
// ignored when read and left untouched by the setters, and both checksum checks pass.
TEST(Ext2Desc, WithoutChecksumKindTheUninitFlagsMeanNothing)
{
    unsigned char bytes[32] = { 0 };
    bytes[18] = kExt2InodeUninit | kExt2BlockUninit;
    bytes[28] = 7;
    Ext2Desc plain(bytes, 32, 0, 0, kExt2DescNoChecksum);
    EXPECT_TRUE(plain.isBlockBitmapInitialised());
    EXPECT_TRUE(plain.isInodeTableInitialised());
    EXPECT_EQ(0u, plain.getUnusedInodes());
    plain.clearBlockUninit();
    plain.setUnusedInodes(1);
    EXPECT_EQ(kExt2InodeUninit | kExt2BlockUninit, bytes[18]);
    EXPECT_EQ(7, bytes[28]);
    unsigned char bitmap[8] = { 0 };
    EXPECT_TRUE(plain.checkBlockBitmapChecksum(bitmap, 8));
    EXPECT_TRUE(plain.checkChecksum());

    // The same bytes under gdt_csum honour the flags, and each clear call removes its own flag
    // until byte 18 is 0.
    Ext2Desc summed(bytes, 32, 0, 0, kExt2DescGdtCsum);
    EXPECT_FALSE(summed.isBlockBitmapInitialised());
    EXPECT_FALSE(summed.isInodeTableInitialised());
    summed.clearBlockUninit();
    EXPECT_TRUE(summed.isBlockBitmapInitialised());
    summed.clearInodeUninit();
    EXPECT_TRUE(summed.isInodeTableInitialised());
    EXPECT_EQ(0, bytes[18]);
    // clear() must zero all 32 bytes, including the 7 still left in byte 28.
    summed.clear();
    for (unsigned char b : bytes)
        EXPECT_EQ(0, b);
}
