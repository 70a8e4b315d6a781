// Ext2SuperBlock_test.cpp -- geometry, copies, layout, validation and
// checksum of superblocks made by mke2fs, judged by dumpe2fs.
#include "filesystems/ext2/Ext2SuperBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/ImageFileSupport.h"
#include "support/TestPaths.h"

namespace {

// The ext4 feature list shared by cases that add 64bit and metadata_csum, or uninit_bg, before it.
const char* const kExt4Features =
    "has_journal,ext_attr,resize_inode,dir_index,filetype,extent,flex_bg,sparse_super,"
    "large_file,huge_file,dir_nlink,extra_isize";

struct ImageCase
{
    const char* name;
    uint64_t sizeKiB;
    std::string options;
    // Extra options passed to makeExt2Image; only the sparse_super2 case sets them, asking for two
    // backups.
    std::string extended;
};

std::vector<ImageCase> imageCases()
{
    std::string ext4 = kExt4Features;
    // The cases cover revision 0, plain revision 1, a journal, both checksum kinds, sparse_super2,
    // meta_bg and inline data.
    return {
        { "ext2 rev 0", 4096, "-r 0 -b 1024 -g 1024 -O none", "" },
        { "ext2 rev 1", 12288, "-b 1024 -g 1024 -I 128 -O none,sparse_super,filetype,resize_inode,dir_index,ext_attr", "" },
        { "ext3", 16384, "-b 2048 -g 2048 -I 256 -O none,has_journal,sparse_super,filetype,resize_inode,dir_index,ext_attr,large_file", "" },
        { "ext4 metadata_csum 64bit", 65536, "-b 4096 -g 1024 -I 256 -O none,64bit,metadata_csum," + ext4, "" },
        { "ext4 uninit_bg", 12288, "-b 1024 -g 1024 -I 256 -O none,uninit_bg," + ext4, "" },
        { "ext4 uninit_bg 64bit", 12288, "-b 1024 -g 1024 -I 256 -O none,uninit_bg,64bit," + ext4, "" },
        { "ext4 sparse_super2", 20480, "-b 1024 -g 1024 -I 256 -O none,sparse_super2,filetype,ext_attr,extent,metadata_csum,64bit", "num_backup_sb=2" },
        { "ext4 meta_bg", 40960, "-b 1024 -g 1024 -I 256 -O none,meta_bg,sparse_super,filetype,ext_attr,extent,flex_bg,64bit,metadata_csum", "" },
        { "ext4 inline_data", 8192, "-b 1024 -I 256 -O none,inline_data,ext_attr,filetype,extent,metadata_csum,64bit,sparse_super", "" },
    };
}

Ext2SuperBlock readSuperBlock(const std::string& path)
{
    Ext2SuperBlock sb;
    // The superblock sits at byte 1024 and is 1024 bytes long. A short read leaves sb
    // default-constructed.
    std::string bytes = readBytes(path, 1024, 1024);
    if (bytes.size() == 1024)
        sb.assignBytes(reinterpret_cast<const unsigned char*>(bytes.data()));
    return sb;
}

uint64_t field(const std::string& path, const char* name)
{
    // Base 0 lets strtoull accept both decimal and 0x-prefixed values.
    return strtoull(dumpe2fsField(path, name).c_str(), nullptr, 0);
}

}  // namespace

TEST(Ext2SuperBlock, GeometryAgreesWithDumpe2fs)
{
    ScratchDirectory scratch;
    for (const ImageCase& c : imageCases()) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        std::string output;
        ASSERT_TRUE(makeExt2Image(path, c.sizeKiB, c.options, c.extended, "", &output)) << output;
        Ext2SuperBlock sb = readSuperBlock(path);
        // The support is created on the heap and given up with release(0) after the validity
        // check.
        ImageFileSupport* support = new ImageFileSupport(path);
        EXPECT_TRUE(sb.isValid(support));
        support->release(0);
        EXPECT_TRUE(sb.checkChecksum());
        EXPECT_EQ(field(path, "Block count"), sb.getBlockCount());
        EXPECT_EQ(field(path, "Free blocks"), sb.getFreeBlockCount());
        EXPECT_EQ(field(path, "Reserved block count"), sb.getReservedBlockCount());
        EXPECT_EQ(field(path, "Inode count"), sb.getInodeCount());
        EXPECT_EQ(field(path, "Free inodes"), sb.getFreeInodeCount());
        EXPECT_EQ(field(path, "Block size"), sb.getBlockSize());
        EXPECT_EQ(field(path, "First block"), sb.getFirstDataBlock());
        EXPECT_EQ(field(path, "Blocks per group"), sb.getBlocksPerGroup());
        EXPECT_EQ(field(path, "Inodes per group"), sb.getInodesPerGroup());
        std::string inodeSize = dumpe2fsField(path, "Inode size");
        // When dumpe2fs prints no inode size or descriptor size, the defaults 128 and 32 are
        // expected.
        EXPECT_EQ(inodeSize.empty() ? 128 : strtoull(inodeSize.c_str(), nullptr, 10), sb.getInodeSize());
        std::string descSize = dumpe2fsField(path, "Group descriptor size");
        EXPECT_EQ(descSize.empty() ? 32 : strtoull(descSize.c_str(), nullptr, 10), sb.getDescriptorSize());
        EXPECT_EQ(field(path, "Inode blocks per group"), sb.getInodeTableBlocks());
        EXPECT_EQ(dumpe2fsGroups(path).size(), sb.getGroupCount());
    }
}

TEST(Ext2SuperBlock, CopiesAndDescriptorBlocksLieWhereDumpe2fsShowsThem)
{
    ScratchDirectory scratch;
    for (const ImageCase& c : imageCases()) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        ASSERT_TRUE(makeExt2Image(path, c.sizeKiB, c.options, c.extended));
        Ext2SuperBlock sb = readSuperBlock(path);
        std::vector<Ext2DumpGroup> groups = dumpe2fsGroups(path);
        ASSERT_EQ(groups.size(), sb.getGroupCount());
        uint64_t descriptorBlocksSeen = 0;
        for (uint64_t g = 0; g < groups.size(); g++) {
            SCOPED_TRACE(g);
            const Ext2DumpGroup& d = groups[g];
            // The superblock copy flag must match the dump, and getGroupLayout returns true
            // exactly where the dump lists descriptor blocks.
            EXPECT_EQ(d.superBlock, sb.hasSuperBlockCopy(g));
            Ext2SuperBlock::T_GroupLayout layout;
            bool hasDescriptors = sb.getGroupLayout(g, &layout);
            EXPECT_EQ(d.descriptorFirst != 0, hasDescriptors);
            if (!hasDescriptors)
                continue;
            EXPECT_EQ(d.descriptorFirst, layout.firstDescriptorBlock);
            EXPECT_EQ(d.descriptorLast - d.descriptorFirst + 1, layout.descriptorBlockCount);
            // A missing reserved range, shown by a first block of 0, counts as 0 blocks.
            uint64_t reserved = d.reservedFirst == 0 ? 0 : d.reservedLast - d.reservedFirst + 1;
            EXPECT_EQ(reserved, layout.reservedDescriptorBlocks);
            // Each group's descriptors start on a block boundary of the descriptor table.
            EXPECT_EQ(0u, layout.firstDescriptorIndex % sb.getDescriptorsPerBlock());
            // A group counts only when its first index follows the blocks already seen, so copies
            // repeating earlier indexes are not counted twice. The total must equal
            // getDescriptorBlockCount.
            if (layout.firstDescriptorIndex == descriptorBlocksSeen * sb.getDescriptorsPerBlock())
                descriptorBlocksSeen += layout.descriptorBlockCount;
        }
        EXPECT_EQ(sb.getDescriptorBlockCount(), descriptorBlocksSeen);
    }
}

TEST(Ext2SuperBlock, ChecksumCoversTheFirst1020Bytes)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, "-b 1024 -I 256 -O none,metadata_csum,filetype,ext_attr,sparse_super"));
    Ext2SuperBlock sb = readSuperBlock(path);
    ASSERT_TRUE(sb.checkChecksum());
    // The stored field must equal ext2SuperBlockChecksum of the bytes. Flipping a byte of the
    // volume name fails the check, and updateChecksum repairs it.
    EXPECT_EQ(sb.get32(kSbChecksum), ext2SuperBlockChecksum(sb.bytes));
    sb.bytes[kSbVolumeName] ^= 1;
    EXPECT_FALSE(sb.checkChecksum());
    sb.updateChecksum();
    EXPECT_TRUE(sb.checkChecksum());
    // Without METADATA_CSUM nothing is checked or stored.
    sb.set32(kSbFeatureRoCompat, sb.getRoCompat() & ~kExt2RoCompatMetadataCsum);
    sb.bytes[kSbVolumeName] ^= 1;
    uint32_t stored = sb.get32(kSbChecksum);
    EXPECT_TRUE(sb.checkChecksum());
    sb.updateChecksum();
    EXPECT_EQ(stored, sb.get32(kSbChecksum));
}

TEST(Ext2SuperBlock, ChecksumSeedComesFromTheUuidUnlessCsumSeed)
{
    Ext2SuperBlock sb;
    sb.set32(kSbRevLevel, 1);
    for (int i = 0; i < 16; i++)
        sb.bytes[kSbUuid + i] = (unsigned char)i;
    sb.set32(kSbChecksumSeed, 0x12345678);
    // Without csum_seed the seed comes from the UUID bytes and kSbChecksumSeed is ignored. With
    // the feature, the field is used as the seed directly.
    uint32_t fromUuid = sb.checksumSeed();
    sb.set32(kSbFeatureIncompat, kExt2IncompatCsumSeed);
    EXPECT_EQ(0x12345678u, sb.checksumSeed());
    sb.set32(kSbFeatureIncompat, 0);
    EXPECT_EQ(fromUuid, sb.checksumSeed());
}

TEST(Ext2SuperBlock, DamagedFieldsAreRefused)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, "-b 1024 -g 1024 -I 256 -O none,metadata_csum,64bit,filetype,ext_attr,sparse_super,resize_inode,extent"));
    const Ext2SuperBlock good = readSuperBlock(path);
    ImageFileSupport* support = new ImageFileSupport(path);
    ASSERT_TRUE(good.isValid(support));
    // Each case changes one field of a copy of a valid 8192 KiB image, and all must be refused.
    // For example, log block size 7 means 1024 << 7 = 128 KiB, and 16384 blocks per group exceeds
    // 1024 × 8 = 8192 bits.
    static const struct { const char* why; unsigned offset; int width; uint32_t value; bool orBits; } cases[] = {
        { "magic", kSbMagic, 2, 0xEF52, false },
        { "block size above 64 KiB", kSbLogBlockSize, 4, 7, false },
        { "bigalloc cluster size", kSbLogClusterSize, 4, 1, false },
        { "clusters per group differ", kSbClustersPerGroup, 4, 2048, false },
        { "blocks per group not a multiple of 8", kSbBlocksPerGroup, 4, 1020, false },
        { "blocks per group beyond one bitmap block", kSbBlocksPerGroup, 4, 16384, false },
        { "no inodes per group", kSbInodesPerGroup, 4, 0, false },
        { "inode count off by 8", kSbInodesCount, 4, 8, true },
        { "first data block past the end", kSbFirstDataBlock, 4, 0x7FFFFFFF, false },
        { "revision 2", kSbRevLevel, 4, 2, false },
        { "inode size 130", kSbInodeSize, 2, 130, false },
        { "inode size 384", kSbInodeSize, 2, 384, false },
        { "inode size above the block", kSbInodeSize, 2, 2048, false },
        { "descriptor size 48", kSbDescSize, 2, 48, false },
        { "descriptor size 2048", kSbDescSize, 2, 2048, false },
        { "gdt_csum with metadata_csum", kSbFeatureRoCompat, 4, kExt2RoCompatGdtCsum, true },
        { "resize_inode with meta_bg", kSbFeatureIncompat, 4, kExt2IncompatMetaBg, true },
        { "checksum type 2", kSbChecksumType, 1, 2, false },
        { "HURD with metadata_csum", kSbCreatorOs, 4, 1, false },
        { "FreeBSD with metadata_csum", kSbCreatorOs, 4, 3, false },
        { "volume larger than the support", kSbBlocksCountLo, 4, 8193, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Ext2SuperBlock sb;
        sb.assign(good);
        uint32_t value = c.value;
        if (c.width == 4) {
            // The inode count adds 8 to its value; other orBits cases OR the bits into the
            // existing word.
            if (c.orBits && c.offset == kSbInodesCount)
                value = sb.get32(c.offset) + 8;
            else if (c.orBits)
                value |= sb.get32(c.offset);
            sb.set32(c.offset, value);
        } else if (c.width == 2) {
            sb.set16(c.offset, (uint16_t)value);
        } else {
            sb.bytes[c.offset] = (unsigned char)value;
        }
        EXPECT_FALSE(sb.isValid(support));
    }
    // Without sparse_super the resize inode is refused too.
    Ext2SuperBlock sb;
    sb.assign(good);
    // resize_inode stays set while sparse_super is cleared.
    sb.set32(kSbFeatureRoCompat, sb.getRoCompat() & ~kExt2RoCompatSparseSuper);
    EXPECT_FALSE(sb.isValid(support));
    // The checksum seed belongs to metadata_csum.
    sb.assign(good);
    // csum_seed is accepted with metadata_csum and refused once metadata_csum is cleared.
    sb.set32(kSbFeatureIncompat, sb.getIncompat() | kExt2IncompatCsumSeed);
    EXPECT_TRUE(sb.isValid(support));
    sb.set32(kSbFeatureRoCompat, sb.getRoCompat() & ~kExt2RoCompatMetadataCsum);
    EXPECT_FALSE(sb.isValid(support));
    support->release(0);
}

TEST(Ext2SuperBlock, RevisionZeroRefusesEveryFeatureBit)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, "-r 0 -b 1024 -O none"));
    const Ext2SuperBlock good = readSuperBlock(path);
    ImageFileSupport* support = new ImageFileSupport(path);
    EXPECT_TRUE(good.isValid(support));
    // A revision-0 volume reads first inode 11 and inode size 128.
    EXPECT_EQ(11u, good.getFirstInode());
    EXPECT_EQ(128u, good.getInodeSize());
    for (unsigned offset : { kSbFeatureCompat, kSbFeatureIncompat, kSbFeatureRoCompat }) {
        SCOPED_TRACE(offset);
        Ext2SuperBlock sb;
        sb.assign(good);
        // Writing 1 sets one bit in an otherwise empty feature word, and that alone must be
        // refused.
        sb.set32(offset, 1);
        EXPECT_FALSE(sb.isValid(support));
    }
    support->release(0);
}

TEST(Ext2SuperBlock, HurdRefusesFiletype64BitAndHugeFile)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, "-b 1024 -I 128 -O none,sparse_super"));
    Ext2SuperBlock sb = readSuperBlock(path);
    ImageFileSupport* support = new ImageFileSupport(path);
    sb.set32(kSbCreatorOs, kExt2CreatorHurd);
    // A HURD creator is valid on this sparse_super image. Adding filetype, 64bit or huge_file must
    // each be refused.
    EXPECT_TRUE(sb.isValid(support));
    static const struct { unsigned offset; uint32_t bit; } cases[] = {
        { kSbFeatureIncompat, kExt2IncompatFiletype },
        { kSbFeatureIncompat, kExt2Incompat64Bit },
        { kSbFeatureRoCompat, kExt2RoCompatHugeFile },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        Ext2SuperBlock damaged;
        damaged.assign(sb);
        damaged.set32(c.offset, damaged.get32(c.offset) | c.bit);
        if (c.bit == kExt2Incompat64Bit)
            damaged.set16(kSbDescSize, 64);
        EXPECT_FALSE(damaged.isValid(support));
    }
    support->release(0);
}

TEST(Ext2SuperBlock, PowersOfThreeFiveAndSeven)
{
    // In these cases 0 and 1 count as powers of 3, 5 counts as a power of base 1, and 27 is not a
    // power of 9.
    static const struct { uint64_t n; uint64_t base; bool power; } cases[] = {
        { 0, 3, true }, { 1, 3, true }, { 5, 1, true }, { 9, 3, true }, { 10, 3, false },
        { 25, 5, true }, { 49, 7, true }, { 27, 9, false }, { 81, 3, true }, { 6, 3, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.power, ext2IsPowerOf(c.n, c.base));
    }
}

TEST(Ext2SuperBlock, SparseCopiesAndListedBackups)
{
    Ext2SuperBlock sb;
    sb.set32(kSbRevLevel, 1);
    sb.set32(kSbFeatureRoCompat, kExt2RoCompatSparseSuper);
    // With sparse_super, groups 0 and 1 and the powers of 3, 5 and 7 carry copies.
    for (uint64_t g : { 0, 1, 3, 5, 7, 9, 25, 27, 49 })
        EXPECT_TRUE(sb.hasSuperBlockCopy(g)) << g;
    for (uint64_t g : { 2, 4, 6, 8, 10, 15, 21 })
        EXPECT_FALSE(sb.hasSuperBlockCopy(g)) << g;
    // With sparse_super2 only group 0 and the listed backups carry copies. A listed 6 gives a
    // copy, while a listed 0 is ignored.
    sb.set32(kSbFeatureCompat, kExt2CompatSparseSuper2);
    sb.set32(kSbBackupBgs, 0);
    sb.set32(kSbBackupBgs + 4, 6);
    EXPECT_TRUE(sb.hasSuperBlockCopy(0));
    EXPECT_FALSE(sb.hasSuperBlockCopy(1));
    EXPECT_TRUE(sb.hasSuperBlockCopy(6));
    EXPECT_FALSE(sb.isListedBackupGroup(0));   // a listed 0 is ignored
    // A revision-0 superblock with no features has a copy in every group, for example group 2.
    sb.set32(kSbRevLevel, 0);
    sb.set32(kSbFeatureCompat, 0);
    sb.set32(kSbFeatureRoCompat, 0);
    EXPECT_TRUE(sb.hasSuperBlockCopy(2));
}

TEST(Ext2SuperBlock, MetaGroupsKeepTheirBlockInFirstSecondAndLastGroup)
{
    Ext2SuperBlock sb;
    sb.set32(kSbRevLevel, 1);
    sb.set32(kSbLogBlockSize, 0);
    sb.set32(kSbFirstDataBlock, 1);
    sb.set32(kSbBlocksPerGroup, 1024);
    // 1 KiB blocks, first data block 1 and 1024 blocks per group give 64 groups. 32-byte
    // descriptors fit 32 per block, which makes 2 descriptor blocks.
    sb.set32(kSbBlocksCountLo, 1 + 64 * 1024);
    sb.set32(kSbFeatureIncompat, kExt2IncompatMetaBg);
    sb.set32(kSbFeatureRoCompat, kExt2RoCompatSparseSuper);
    sb.set32(kSbFirstMetaBg, 0);
    ASSERT_EQ(32u, sb.getDescriptorsPerBlock());
    ASSERT_EQ(2u, sb.getDescriptorBlockCount());
    EXPECT_EQ(1u, sb.getClassicDescriptorBlocks());
    Ext2SuperBlock::T_GroupLayout layout;
    for (uint64_t g = 0; g < 64; g++) {
        SCOPED_TRACE(g);
        // Each meta group of 32 groups stores its one block in its first, second and last group.
        // The block follows a superblock copy when the group has one.
        bool expected = g % 32 == 0 || g % 32 == 1 || g % 32 == 31;
        EXPECT_EQ(expected, sb.getGroupLayout(g, &layout));
        EXPECT_EQ(1u, layout.descriptorBlockCount);
        EXPECT_EQ(g / 32 * 32, layout.firstDescriptorIndex);
        EXPECT_EQ(g / 32 * 32 + 31, layout.lastDescriptorIndex);
        EXPECT_EQ(sb.getGroupFirstBlock(g) + (sb.hasSuperBlockCopy(g) ? 1 : 0), layout.firstDescriptorBlock);
    }
    // From the first meta group on only: groups before it keep the classic
    // blocks after each copy.
    sb.set32(kSbFirstMetaBg, 1);
    // Group 3 carries a superblock copy, so it keeps the classic block of index 0. Group 2 has no
    // copy and lies before meta group 1 at group 32, so it has no descriptors.
    EXPECT_TRUE(sb.getGroupLayout(3, &layout));
    EXPECT_EQ(0u, layout.firstDescriptorIndex);
    EXPECT_EQ(1u, layout.descriptorBlockCount);
    EXPECT_FALSE(sb.getGroupLayout(2, &layout));
}

TEST(Ext2SuperBlock, CountsKeepTheirHighWordsOnlyWith64Bit)
{
    Ext2SuperBlock sb;
    sb.set32(kSbRevLevel, 1);
    // Without 64bit only the low 32 bits are kept: 0x100000002 becomes 2 and the high word stays
    // 0.
    sb.setBlockCount(0x100000002ull);
    EXPECT_EQ(2u, sb.getBlockCount());
    EXPECT_EQ(0u, sb.get32(kSbBlocksCountHi));
    sb.set32(kSbFeatureIncompat, kExt2Incompat64Bit);
    sb.setBlockCount(0x100000002ull);
    sb.setFreeBlockCount(0x300000004ull);
    sb.setReservedBlockCount(0x500000006ull);
    // With 64bit every high word is kept; the reserved count's high word is 5.
    EXPECT_EQ(0x100000002ull, sb.getBlockCount());
    EXPECT_EQ(0x300000004ull, sb.getFreeBlockCount());
    EXPECT_EQ(0x500000006ull, sb.getReservedBlockCount());
    EXPECT_EQ(5u, sb.get32(kSbReservedBlocksHi));
}
