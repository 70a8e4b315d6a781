// Ext2_Driver_test.cpp -- the ext2 driver over mke2fs images: mount and
// feature policy, write-back to every copy, allocation judged by dumpe2fs
// and e2fsck, inodes, unlinking, damaged metadata.
#include "filesystems/ext2/Ext2_Driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2FileMode.h"
#include "filesystems/ext2/Ext2Registration.h"
#include "filesystems/ext2/Ext2_DriverCreateParam.h"
#include "host/TransferLimits.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Flux_Premiers_Secteurs.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/ImageFileSupport.h"
#include "support/MemorySupport.h"
#include "support/StreamBytes.h"
#include "support/TestPaths.h"

namespace {

// Appended after "-O none," in ext4Options, so an image carries only the features named here and
// in the caller's extra text.
const char* const kExt4 =
    "has_journal,ext_attr,resize_inode,dir_index,filetype,extent,flex_bg,sparse_super,"
    "large_file,huge_file,dir_nlink,extra_isize";

// The extra features must end with a comma when given: ext4Options("uninit_bg,") gives "-b 1024 -g
// 1024 -I 256 -O none,uninit_bg,has_journal,...".
std::string ext4Options(const std::string& more, const char* blocks = "-b 1024 -g 1024")
{
    return std::string(blocks) + " -I 256 -O none," + more + kExt4;
}

// A driver over an image file, open for writing as a mount would be.
struct Mounted
{
    ImageFileSupport* support = nullptr;
    Ext2_Driver* driver = nullptr;
    // Starts true and is set by the driver constructor through its pointer; every test checks it
    // before relying on the mount.
    bool failed = true;

    // The support is opened before the driver is built. The driver object exists even when the
    // mount fails, so tests can read errorCode and getErrorText.
    Mounted(const std::string& path, IO_DriverCreateParam* param = nullptr, bool readOnly = false)
    {
        support = new ImageFileSupport(path);
        support->ensureOpen();
        driver = new Ext2_Driver(support, &failed, param, readOnly);
    }
    // Releases the driver only if flushAndRelease has not already done so and left it null, then
    // the support.
    ~Mounted()
    {
        if (driver != nullptr)
            driver->release();
        support->releaseOrClose();
        support->release(0);
    }
    // Returns the flush result; the driver is released and nulled whether or not the flush
    // succeeded, so the destructor does not release it twice.
    bool flushAndRelease()
    {
        bool ok = driver->flush();
        driver->release();
        driver = nullptr;
        return ok;
    }
};

// Reads a dumpe2fs field as a decimal number; a field that is missing or not numeric reads as 0
// through strtoull.
uint64_t dumpNumber(const std::string& path, const char* name)
{
    return strtoull(dumpe2fsField(path, name).c_str(), nullptr, 10);
}

// "r+b" overwrites in place without truncating the image. The ASSERT in this void helper returns
// from the helper only.
void writeBytes(const std::string& path, uint64_t offset, const unsigned char* bytes, size_t count)
{
    FILE* file = fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    fseek(file, (long)offset, SEEK_SET);
    fwrite(bytes, 1, count, file);
    fclose(file);
}

// Changes one field of the primary superblock of an image without a
// superblock checksum: ORs bits into a u32, or stores a u16.
void patchSuperBlock(const std::string& path, unsigned offset, uint32_t value, bool orBits)
{
    Ext2SuperBlock sb;
    // The primary superblock occupies bytes 1024 to 2047 whatever the block size.
    std::string bytes = readBytes(path, 1024, 1024);
    sb.assignBytes(reinterpret_cast<const unsigned char*>(bytes.data()));
    if (orBits)
        sb.set32(offset, sb.get32(offset) | value);
    else
        sb.set16(offset, (uint16_t)value);
    writeBytes(path, 1024, sb.bytes, sizeof(sb.bytes));
}

// The image's bytes in a memory support, to see every transfer.
MemorySupport* memoryCopy(const std::string& path, uint64_t sizeKiB)
{
    // Sized in 512-byte sectors, two per KiB: 4096 KiB gives 8192 sectors.
    MemorySupport* memory = new MemorySupport(sizeKiB * 2, 512);
    std::string bytes = readBytes(path, 0, sizeKiB * 1024);
    memcpy(memory->sectorData(0), bytes.data(), bytes.size());
    return memory;
}

// Tests clear the transfer log before the step they watch, so any write recorded afterwards comes
// from that step.
bool hasWrite(const MemorySupport& memory)
{
    for (const MemorySupport::Transfer& t : memory.transfers)
        if (t.write)
            return true;
    return false;
}

}  // namespace

// Each row builds a fresh image at the same path and compares the mounted driver against dumpe2fs:
// block size and count, and each group's free counts and inode table location.
TEST(Ext2_Driver, MountsEveryKindOfVolume)
{
    ScratchDirectory scratch;
    static const struct { const char* name; uint64_t sizeKiB; std::string options; } cases[] = {
        { "ext2 rev 0", 4096, "-r 0 -b 1024 -g 1024 -O none" },
        { "ext2 rev 1 128-byte inodes", 8192, "-b 1024 -g 1024 -I 128 -L label16charslong -O none,sparse_super,filetype,resize_inode,dir_index,ext_attr" },
        { "ext3 2 KiB", 16384, "-b 2048 -g 2048 -I 256 -O none,has_journal,sparse_super,filetype,resize_inode,dir_index,ext_attr,large_file" },
        { "ext4 metadata_csum 64bit 4 KiB", 65536, ext4Options("metadata_csum,64bit,", "-b 4096 -g 2048") },
        { "ext4 uninit_bg", 12288, ext4Options("uninit_bg,") },
        { "ext4 inline_data", 8192, "-b 1024 -I 256 -O none,inline_data,ext_attr,filetype,extent,metadata_csum,64bit,sparse_super" },
        { "ext4 sparse_super2", 20480, "-b 1024 -g 1024 -I 256 -E num_backup_sb=2 -O none,sparse_super2,filetype,ext_attr,extent,metadata_csum,64bit" },
        { "ext4 meta_bg", 40960, "-b 1024 -g 1024 -I 256 -O none,meta_bg,sparse_super,filetype,ext_attr,extent,flex_bg,64bit,metadata_csum" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        std::string output;
        ASSERT_TRUE(makeExt2Image(path, c.sizeKiB, c.options, "", "", &output)) << output;
        Mounted m(path);
        ASSERT_FALSE(m.failed) << m.driver->getErrorText();
        // Every kind of volume in the table is expected to report the same capability value.
        EXPECT_EQ(kCapFilesystem | kCapDirectoryIdentifiers | 0x3F | kCapFullSupport,
                  m.driver->getCapabilities());
        EXPECT_EQ(dumpNumber(path, "Block size"), m.driver->getClusterSize());
        EXPECT_EQ(dumpNumber(path, "Block count"), m.driver->getClusterCount());
        // Inode 2 is ext2's root directory, and the driver starts with it as the current
        // directory.
        EXPECT_EQ(2u, m.driver->getRootDirectoryId());
        EXPECT_EQ(2u, m.driver->currentDirectoryId);
        EXPECT_STREQ("\n", m.driver->getLineSeparator());
        std::vector<Ext2DumpGroup> groups = dumpe2fsGroups(path);
        for (uint64_t g = 0; g < groups.size(); g++) {
            SCOPED_TRACE(g);
            EXPECT_EQ(groups[g].freeBlocks, m.driver->descriptors[g]->getFreeBlocks());
            EXPECT_EQ(groups[g].freeInodes, m.driver->descriptors[g]->getFreeInodes());
            EXPECT_EQ(groups[g].inodeTable, m.driver->descriptors[g]->getInodeTable());
        }
        char* name = m.driver->getVolumeName(nullptr);
        std::string label = dumpe2fsField(path, "Filesystem volume name");
        if (label == "<none>") {
            EXPECT_EQ(nullptr, name);
        } else {
            ASSERT_NE(nullptr, name);
            EXPECT_EQ(label, name);
        }
        free(name);
    }
}

TEST(Ext2_Driver, RefusedFeaturesAndGeometry)
{
    ScratchDirectory scratch;
    // Two features are refused as unsupported, while bigalloc, with 4096-byte clusters over
    // 1024-byte blocks, is refused as an invalid superblock. In each case the failed driver still
    // gives its code.
    static const struct { const char* name; uint64_t sizeKiB; std::string options; int code; } cases[] = {
        { "large_dir", 8192, ext4Options("large_dir,metadata_csum,"), kExt2UnsupportedFeature },
        { "metadata_csum_seed", 8192, ext4Options("metadata_csum_seed,metadata_csum,"), kExt2UnsupportedFeature },
        { "bigalloc", 65536, "-b 1024 -C 4096 -I 256 -O none,bigalloc,extent,sparse_super,filetype", kExt2InvalidSuperBlock },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        std::string output;
        ASSERT_TRUE(makeExt2Image(path, c.sizeKiB, c.options, "", "", &output)) << output;
        Mounted m(path);
        EXPECT_TRUE(m.failed);
        EXPECT_EQ(c.code, m.driver->errorCode);
    }
}

// One image per row, its superblock patched (no checksum to renew).
TEST(Ext2_Driver, CapabilitiesFollowTheFeaturePolicy)
{
    ScratchDirectory scratch;
    enum { kOr, kSet16 };
    static const struct {
        const char* name;
        std::string options;
        // Rows with offset 0 mount the image as mke2fs made it; kSet16 rows store a 16-bit value,
        // e.g. a state of 0.
        unsigned offset;   // 0: no patch
        int how;
        uint32_t value;
        bool readOnly;
        unsigned capabilities;
    } cases[] = {
        { "clean ext4", ext4Options(""), 0, kOr, 0, false, 0x8FF },
        { "needs recovery", ext4Options(""), kSbFeatureIncompat, kOr, kExt2IncompatRecover, false, 0x881 },
        { "read-only feature", ext4Options(""), kSbFeatureRoCompat, kOr, kExt2RoCompatReadonly, false, 0x8C1 },
        { "quota", ext4Options("quota,"), 0, kOr, 0, false, 0x8C3 },
        { "project", ext4Options("quota,project,"), 0, kOr, 0, false, 0x8C3 },
        { "unknown compat bit", ext4Options(""), kSbFeatureCompat, kOr, 0x1000, false, 0x883 },
        { "unknown ro_compat bit", ext4Options(""), kSbFeatureRoCompat, kOr, 0x4000, false, 0x881 },
        { "btree_dir", ext4Options(""), kSbFeatureRoCompat, kOr, kExt2RoCompatBtreeDir, false, 0x8C7 },
        { "not clean", ext4Options(""), kSbState, kSet16, 0, false, 0x8C3 },
        { "read-only driver", ext4Options(""), 0, kOr, 0, true, 0x8C1 },
        { "revision 0", "-r 0 -b 1024 -O none", 0, kOr, 0, false, 0x8FF },
        { "revision 0 not clean", "-r 0 -b 1024 -O none", kSbState, kSet16, 0, false, 0x8C3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        std::string output;
        ASSERT_TRUE(makeExt2Image(path, 8192, c.options, "", "", &output)) << output;
        // Only rows built from ext4Options without metadata_csum are patched, so the changed
        // superblock still passes without a new checksum.
        if (c.offset != 0)
            patchSuperBlock(path, c.offset, c.value, c.how == kOr);
        Mounted m(path, nullptr, c.readOnly);
        ASSERT_FALSE(m.failed) << m.driver->getErrorText();
        EXPECT_EQ(c.capabilities, m.driver->getCapabilities());
    }
}

TEST(Ext2_Driver, UnknownIncompatBitRefusesTheMount)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("")));
    // Sets an incompat bit beyond the ones the driver accepts; the mount must fail rather than
    // open the volume in any mode.
    patchSuperBlock(path, kSbFeatureIncompat, 0x20000, true);
    Mounted m(path);
    EXPECT_TRUE(m.failed);
    EXPECT_EQ(kExt2UnsupportedFeature, m.driver->errorCode);
}

TEST(Ext2_Driver, UncleanVolumeStaysUnclean)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("uninit_bg,")));
    // State 0 leaves the volume marked not clean before it is ever mounted.
    patchSuperBlock(path, kSbState, 0, false);
    {
        Mounted m(path);
        ASSERT_FALSE(m.failed);
        // The driver sees the mark already set and keeps it, so neither of the two flushes below
        // may record the volume as clean.
        EXPECT_TRUE(m.driver->dirtyMarkSet);
        EXPECT_TRUE(m.driver->keepDirty);
        uint64_t goal = 0;
        EXPECT_EQ(3u, m.driver->allocateClusters(goal, 3, 0));
        EXPECT_TRUE(m.driver->freeClusters(goal, 3));
        EXPECT_TRUE(m.driver->flush());
        EXPECT_TRUE(m.flushAndRelease());
    }
    EXPECT_EQ("not clean", dumpe2fsField(path, "Filesystem state"));
}

// A restore that wrote only part of a volume trusts the first N groups.
TEST(Ext2_Driver, CreateParameterTrustsOnlyTheFirstDescriptors)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 10240, ext4Options("metadata_csum,")));
    Ext2ImageMetadata meta;
    ASSERT_TRUE(meta.load(path));
    // 10240 KiB of 1024-byte blocks, 1024 per group, gives 10 groups.
    ASSERT_EQ(10u, meta.sb.getGroupCount());
    // Damage descriptor 5 and the superblock's checksum.
    uint64_t descriptors = (meta.sb.getFirstDataBlock() + 1) * meta.sb.getBlockSize();
    fillBytes(path, descriptors + 5 * meta.sb.getDescriptorSize() + 12, 1, 0x77);
    fillBytes(path, 1024 + kSbChecksum, 1, 0x55);
    {
        Mounted m(path);
        EXPECT_TRUE(m.failed);
        EXPECT_EQ(kExt2SuperBlockChecksum, m.driver->errorCode);
    }
    {
        // Trusting six descriptors reaches past the superblock checksum to group 5, whose damaged
        // descriptor is then refused.
        Ext2_DriverCreateParam param(6);
        Mounted m(path, &param);
        EXPECT_TRUE(m.failed);
        EXPECT_EQ(kExt2DescriptorChecksum, m.driver->errorCode);
    }
    // Groups 0 to 2 are loaded; groups 3 to 9 are left zeroed rather than read, so their damage is
    // never seen.
    Ext2_DriverCreateParam param(3);
    Mounted m(path, &param);
    ASSERT_FALSE(m.failed) << m.driver->getErrorText();
    EXPECT_NE(0u, m.driver->descriptors[2]->getInodeTable());
    for (uint32_t g = 3; g < 10; g++) {
        SCOPED_TRACE(g);
        EXPECT_EQ(0u, m.driver->descriptors[g]->getInodeTable());
        EXPECT_EQ(0u, m.driver->descriptors[g]->getFreeBlocks());
    }
}

TEST(Ext2_Driver, DamagedDescriptorRefusesTheMount)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("uninit_bg,")));
    Ext2ImageMetadata meta;
    ASSERT_TRUE(meta.load(path));
    uint64_t descriptors = (meta.sb.getFirstDataBlock() + 1) * meta.sb.getBlockSize();
    // Byte 14 of descriptor 2, using the same table offset as above; uninit_bg checksums each
    // descriptor.
    fillBytes(path, descriptors + 2 * meta.sb.getDescriptorSize() + 14, 1, 0x33);
    Mounted m(path);
    EXPECT_TRUE(m.failed);
    EXPECT_EQ(kExt2DescriptorChecksum, m.driver->errorCode);
}

TEST(Ext2_Driver, BlockRunsOutsideTheVolumeTouchNothing)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    // 4096 KiB of 1 KiB blocks: valid block numbers run from 1 to 4095.
    ASSERT_TRUE(makeExt2Image(path, 4096, "-b 1024 -I 128 -O none,sparse_super,filetype"));
    MemorySupport* memory = memoryCopy(path, 4096);
    memory->ensureOpen();
    bool failed = true;
    Ext2_Driver* driver = new Ext2_Driver(memory, &failed, nullptr, false);
    ASSERT_FALSE(failed);
    memory->transfers.clear();
    std::vector<unsigned char> buffer(2048);
    // Block 0, one past the end, a run of two crossing the end, a run of 4096 from block 1, and a
    // run whose end wraps past 2^64.
    static const struct { uint64_t first; uint64_t count; } cases[] = {
        { 0, 1 }, { 4096, 1 }, { 4095, 2 }, { 1, 4096 }, { ~0ull, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_FALSE(driver->readClusters(c.first, c.count, buffer.data()));
        EXPECT_EQ(kExt2InvalidBlockNumber, driver->errorCode);
        EXPECT_FALSE(driver->writeClusters(c.first, c.count, buffer.data()));
        EXPECT_EQ(kExt2InvalidBlockNumber, driver->errorCode);
    }
    // None of the refused runs produced a single transfer on the support, and the last block alone
    // can still be read.
    EXPECT_TRUE(memory->transfers.empty());
    EXPECT_TRUE(driver->readClusters(4095, 1, buffer.data()));
    driver->release();
    memory->releaseOrClose();
    memory->release(0);
}

TEST(Ext2_Driver, ReadOnlyDriverRefusesWrites)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, "-b 1024 -I 128 -O none,sparse_super,filetype"));
    Mounted m(path, nullptr, true);
    ASSERT_FALSE(m.failed);
    std::vector<unsigned char> buffer(1024);
    EXPECT_FALSE(m.driver->writeClusters(100, 1, buffer.data()));
    EXPECT_EQ(kDriverReadOnly, m.driver->errorCode);
    uint64_t goal = 0;
    // Allocation still succeeds in memory on a read-only driver; only the flush that would write
    // it is refused, leaving metadataDirty set.
    EXPECT_EQ(1u, m.driver->allocateClusters(goal, 1, 0));
    EXPECT_FALSE(m.driver->flush());
    EXPECT_EQ(kDriverReadOnly, m.driver->errorCode);
    EXPECT_TRUE(m.driver->metadataDirty);
}

// Allocations in every group, uninitialised ones included, then the same
// blocks and inodes given back: the counts that dumpe2fs reads between
// the two flushes, and e2fsck at the end.
TEST(Ext2_Driver, AllocationInEveryGroupReachesEveryCopy)
{
    ScratchDirectory scratch;
    static const struct { const char* name; uint64_t sizeKiB; std::string options; } cases[] = {
        { "ext2", 8192, "-b 1024 -g 1024 -I 128 -O none,sparse_super,filetype,resize_inode" },
        { "ext4 uninit_bg", 12288, ext4Options("uninit_bg,") },
        { "ext4 metadata_csum 64bit", 12288, ext4Options("metadata_csum,64bit,") },
        { "ext4 metadata_csum 4 KiB", 65536, ext4Options("metadata_csum,64bit,", "-b 4096 -g 2048") },
        { "meta_bg", 40960, "-b 1024 -g 1024 -I 256 -O none,meta_bg,sparse_super,filetype,ext_attr,extent,flex_bg,64bit,metadata_csum" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("image");
        ASSERT_TRUE(makeExt2Image(path, c.sizeKiB, c.options));
        uint64_t freeBefore = dumpNumber(path, "Free blocks");
        uint64_t inodesBefore = dumpNumber(path, "Free inodes");
        std::vector<uint64_t> runs;
        std::vector<uint64_t> inodes;
        // Filled during the first mount and used after it is released, to find the backup
        // superblock and to know how many inodes were taken.
        uint64_t groups = 0;
        uint64_t blockSize = 0;
        uint64_t copyBlock = 0;
        {
            Mounted m(path);
            ASSERT_FALSE(m.failed) << m.driver->getErrorText();
            groups = m.driver->superBlock.getGroupCount();
            blockSize = m.driver->superBlock.getBlockSize();
            copyBlock = m.driver->superBlock.getGroupFirstBlock(1);
            std::vector<Ext2DumpGroup> dump = dumpe2fsGroups(path);
            for (uint64_t g = 0; g < groups; g++) {
                SCOPED_TRACE(g);
                // A free block of the group: an exact hit.
                uint64_t goal = dump[g].firstFreeBlock;
                if (goal != 0) {
                    ASSERT_EQ(1u, m.driver->allocateClusters(goal, 1, 0));
                    EXPECT_EQ(dump[g].firstFreeBlock, goal);
                    runs.push_back(goal);
                }
                uint64_t n = 0;
                // One inode per group, including groups whose inode tables are uninitialised, and
                // it must come from the group that was asked for.
                ASSERT_TRUE(m.driver->allocateInode(g, &n));
                EXPECT_EQ(g, m.driver->getInodeGroup(n));
                inodes.push_back(n);
            }
            // The on-disk free count stays at its old value until the flush.
            EXPECT_EQ(freeBefore, m.driver->diskFreeBlocks);
            ASSERT_TRUE(m.flushAndRelease());
        }
        EXPECT_EQ(freeBefore - runs.size(), dumpNumber(path, "Free blocks"));
        // Exactly one inode was taken in each group.
        EXPECT_EQ(inodesBefore - groups, dumpNumber(path, "Free inodes"));
        // The copy of group 1 carries the same counts.
        std::string copy = commandOutput(findTool("dumpe2fs") + " -h -o superblock=" +
                                         std::to_string(copyBlock) + " -o blocksize=" +
                                         std::to_string(blockSize) + " " + shellQuote(path) +
                                         " 2>/dev/null");
        EXPECT_NE(std::string::npos,
                  copy.find("Free blocks:              " + std::to_string(freeBefore - runs.size())))
            << copy;
        {
            // A second mount gives back every block and inode, and the counts must return to the
            // values before the first mount.
            Mounted m(path);
            ASSERT_FALSE(m.failed) << m.driver->getErrorText();
            for (uint64_t block : runs)
                EXPECT_TRUE(m.driver->freeClusters(block, 1));
            for (uint64_t n : inodes)
                EXPECT_TRUE(m.driver->freeInode(n));
            ASSERT_TRUE(m.flushAndRelease());
        }
        EXPECT_EQ(freeBefore, dumpNumber(path, "Free blocks"));
        EXPECT_EQ(inodesBefore, dumpNumber(path, "Free inodes"));
        std::string output;
        EXPECT_TRUE(e2fsckClean(path, &output)) << output;
    }
}

TEST(Ext2_Driver, AllocationGoalsAndLimits)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    // With -g 8192, blocks 1 to 8191 all lie in one group, so every goal below is in the same
    // bitmap.
    ASSERT_TRUE(makeExt2Image(path, 8192, "-b 1024 -g 8192 -I 128 -O none,sparse_super,filetype"));
    Mounted m(path);
    ASSERT_FALSE(m.failed);
    // An exact hit on a free area returns the goal itself.
    uint64_t goal = 5003;
    EXPECT_EQ(4u, m.driver->allocateClusters(goal, 4, 0));
    EXPECT_EQ(5003u, goal);
    // Just after it: contiguous.
    goal = 5007;
    EXPECT_EQ(2u, m.driver->allocateClusters(goal, 2, 0));
    EXPECT_EQ(5007u, goal);
    // A used goal: the group's longest run, started on a multiple of 8
    // (of the bitmap position) when the request still fits.
    goal = 5004;
    // Block 5004 is now used. Bitmap positions count from the first data block, 1, so a run
    // starting at block 8k+1 starts on a multiple of 8 in the bitmap.
    EXPECT_EQ(3u, m.driver->allocateClusters(goal, 3, 0));
    EXPECT_EQ(0u, (goal - 1) % 8);
    // Free blocks equal to the reserved ones: nothing, even with clear bits.
    m.driver->superBlock.setReservedBlockCount(m.driver->superBlock.getFreeBlockCount());
    goal = 6000;
    m.driver->clearError();
    EXPECT_EQ(0u, m.driver->allocateClusters(goal, 1, 0));
    EXPECT_EQ(ENOSPC, m.driver->errorCode);
}

TEST(Ext2_Driver, FreeingABlockTwiceCountsItOnce)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, "-b 1024 -g 1024 -I 128 -O none,sparse_super,filetype"));
    Mounted m(path);
    ASSERT_FALSE(m.failed);
    uint64_t before = m.driver->superBlock.getFreeBlockCount();
    uint64_t goal = 3000;
    ASSERT_EQ(6u, m.driver->allocateClusters(goal, 6, 0));
    // Groups of 1024 blocks starting at block 1: e.g. block 3000 gives (3000 - 1) / 1024 = group
    // 2.
    uint32_t group = (uint32_t)((goal - 1) / 1024);
    uint32_t groupFree = m.driver->descriptors[group]->getFreeBlocks();
    // The second free of the same six blocks must not raise either the volume's or the group's
    // count again.
    EXPECT_TRUE(m.driver->freeClusters(goal, 6));
    EXPECT_TRUE(m.driver->freeClusters(goal, 6));
    EXPECT_EQ(before, m.driver->superBlock.getFreeBlockCount());
    EXPECT_EQ(groupFree + 6, m.driver->descriptors[group]->getFreeBlocks());
    // Outside the volume: ignored.
    EXPECT_TRUE(m.driver->freeClusters(0, 1));
    EXPECT_TRUE(m.driver->freeClusters(1u << 30, 1));
    EXPECT_EQ(before, m.driver->superBlock.getFreeBlockCount());
}

TEST(Ext2_Driver, FreeSizeLeavesRoomForTheMapAndThreeBlocks)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, "-b 1024 -I 128 -O none,sparse_super,filetype"));
    Mounted m(path);
    ASSERT_FALSE(m.failed);
    // With no reserved blocks the free size follows only from the free count set in each row.
    m.driver->superBlock.setReservedBlockCount(0);
    // At least three free blocks are always kept back: 10 free blocks give 7 KiB, and three or
    // fewer give nothing. The larger rows also lose blocks to the file's block map.
    static const struct { uint64_t free; uint64_t bytes; } cases[] = {
        { 10, 7 * 1024 }, { 3, 0 }, { 0, 0 }, { 12 + 3, 12 * 1024 - 1024 },
        { 12 + 256 + 4, (12 + 256 + 4 - 3 - 3) * 1024 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        m.driver->superBlock.setFreeBlockCount(c.free);
        EXPECT_EQ(c.bytes, m.driver->getFreeSize(nullptr));
    }
    // With 1 KiB blocks an indirect block holds 256 four-byte addresses: 12 data blocks fit in the
    // direct pointers, 268 need one single-indirect block, and 269 need that block plus a
    // double-indirect block and one of its children, three in all.
    EXPECT_EQ(0u, m.driver->countIndirectBlocks(12));
    EXPECT_EQ(1u, m.driver->countIndirectBlocks(12 + 256));
    EXPECT_EQ(3u, m.driver->countIndirectBlocks(12 + 257));
}

TEST(Ext2_Driver, InodeNumbersOutsideTheTablesAreRefused)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("metadata_csum,")));
    Mounted m(path);
    ASSERT_FALSE(m.failed);
    uint64_t count = m.driver->superBlock.getInodeCount();
    // Inode numbers start at 1, so 0 and one past the inode count are both out of range.
    for (uint64_t n : { (uint64_t)0, count + 1 }) {
        m.driver->clearError();
        EXPECT_EQ(nullptr, m.driver->readInode(n));
        EXPECT_EQ(kExt2InvalidInodeNumber, m.driver->errorCode);
    }
    // The last inode exists: unused, so empty.
    m.driver->clearError();
    EXPECT_EQ(nullptr, m.driver->readInode(count));
    EXPECT_EQ(kExt2EmptyInode, m.driver->errorCode);
    // The returned inode is a new object that the caller deletes.
    Ext2Inode* root = m.driver->readInode(2);
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(root->isDirectory());
    delete root;
    m.driver->clearError();
    // Inode 3 lies in the reserved range below the first ordinary inode and cannot be freed.
    EXPECT_FALSE(m.driver->freeInode(3));
    EXPECT_EQ(kExt2InvalidInodeNumber, m.driver->errorCode);
}

// The first write into a group whose table was never initialised zeroes
// the whole table and clears INODE_UNINIT.
TEST(Ext2_Driver, FirstInodeWriteInitialisesTheTable)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("metadata_csum,")));
    {
        Mounted m(path);
        ASSERT_FALSE(m.failed);
        // With metadata_csum, mke2fs leaves group 3's inode table uninitialised, which gives the
        // write below its first use.
        ASSERT_FALSE(m.driver->descriptors[3]->isInodeTableInitialised());
        uint64_t n = 0;
        ASSERT_TRUE(m.driver->allocateInode(3, &n));
        EXPECT_EQ(3u, m.driver->getInodeGroup(n));
        std::vector<unsigned char> zeros(m.driver->superBlock.getInodeSize());
        // Built from zeros rather than read, since the table holds nothing yet; the extra-size
        // byte marks the fields that touchCreated fills in a 256-byte inode.
        Ext2Inode inode(n, zeros.data(), (uint32_t)zeros.size());
        inode.setMode(kExt2ModeFifo | 0644);
        inode.setLinks(1);
        inode.raw[kInodeExtraIsize] = 32;
        inode.touchCreated();
        ASSERT_TRUE(m.driver->writeInode(inode));
        EXPECT_TRUE(m.driver->descriptors[3]->isInodeTableInitialised());
        // Reading the inode back through the table that was just zeroed returns the FIFO mode that
        // was written.
        Ext2Inode* back = m.driver->readInode(n);
        ASSERT_NE(nullptr, back) << m.driver->getErrorText();
        EXPECT_EQ(kExt2ModeFifo | 0644, back->getMode());
        delete back;
        // Give it a name with debugfs after the flush.
        ASSERT_TRUE(m.flushAndRelease());
        // Linking the inode into "/" gives it a directory entry, so e2fsck finds the in-use inode
        // reachable.
        debugfsRequest(path, "link <" + std::to_string(n) + "> /fifo", true);
    }
    std::string output;
    EXPECT_TRUE(e2fsckClean(path, &output)) << output;
    EXPECT_NE(std::string::npos, debugfsRequest(path, "stat /fifo").find("Type: FIFO"));
    EXPECT_EQ("clean", dumpe2fsField(path, "Filesystem state"));
}

TEST(Ext2_Driver, HeldInodesReachTheDiskAtTheFlush)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("metadata_csum,")));
    Mounted m(path);
    ASSERT_FALSE(m.failed);
    Ext2Inode* root = m.driver->readInode(2);
    ASSERT_NE(nullptr, root);
    root->raw[kInodeMtime] = 0x11;
    // While deferWrites is set, writeInode keeps the inode in heldInodes instead of writing it; a
    // second write of the same number replaces the held copy rather than adding another.
    m.driver->deferWrites = true;
    ASSERT_TRUE(m.driver->writeInode(*root));
    ASSERT_TRUE(m.driver->writeInode(*root));
    EXPECT_EQ(1u, m.driver->heldInodes.getSize());
    // Reading returns the held copy, so the change is visible before anything reaches the disk.
    Ext2Inode* held = m.driver->readInode(2);
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(0x11, held->raw[kInodeMtime]);
    delete held;
    delete root;
    m.driver->deferWrites = false;
    ASSERT_TRUE(m.flushAndRelease());
    std::string output;
    EXPECT_TRUE(e2fsckClean(path, &output)) << output;
    Ext2ImageMetadata meta;
    ASSERT_TRUE(meta.load(path));
    // After the flush the changed byte is found at the root inode's location in the image.
    EXPECT_EQ(std::string(1, '\x11'), readBytes(path, meta.inodeOffset(2) + kInodeMtime, 1));
}

// Links: a hard-linked file loses one; a device's last link frees it,
// its attribute block too.
TEST(Ext2_Driver, UnlinkingLowersLinksOrFreesTheInode)
{
    ScratchDirectory scratch;
    std::string content = scratch.file("content");
    // Files a and b are two names for one inode, so that inode starts with two links.
    runCommand("mkdir -p " + shellQuote(content) + " && printf x > " + shellQuote(content + "/a") +
               " && ln " + shellQuote(content + "/a") + " " + shellQuote(content + "/b"));
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("metadata_csum,"), "", content));
    debugfsRequest(path, "mknod dev0 c 1 2", true);
    runCommand("head -c 600 /dev/zero | tr '\\0' v > " + shellQuote(scratch.file("value")));
    // A 600-byte value does not fit inside a 256-byte inode, so it goes to an attribute block;
    // "File ACL: 0" being absent confirms that the block exists.
    debugfsRequest(path, "ea_set -f " + scratch.file("value") + " /dev0 user.big", true);
    std::string stat = debugfsRequest(path, "stat /dev0");
    ASSERT_EQ(std::string::npos, stat.find("File ACL: 0")) << stat;
    std::string fileStat = debugfsRequest(path, "stat /a");
    // The number follows "Inode: ", whose seven characters are skipped.
    uint64_t fileInode = strtoull(fileStat.c_str() + fileStat.find("Inode: ") + 7, nullptr, 10);
    uint64_t deviceInode = strtoull(stat.c_str() + stat.find("Inode: ") + 7, nullptr, 10);
    // These debugfs unlinks remove only the names, so the link counts are left for unlinkInode to
    // lower.
    debugfsRequest(path, "unlink /b", true);
    debugfsRequest(path, "unlink /dev0", true);
    uint64_t freeBefore = dumpNumber(path, "Free blocks");
    {
        Mounted m(path);
        ASSERT_FALSE(m.failed);
        bool isDirectory = true;
        ASSERT_TRUE(m.driver->unlinkInode(fileInode, &isDirectory));
        EXPECT_FALSE(isDirectory);
        Ext2Inode* file = m.driver->readInode(fileInode);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(1, file->getLinks());
        delete file;
        // The device's last link frees the inode together with its attribute block, so a later
        // read finds it empty.
        ASSERT_TRUE(m.driver->unlinkInode(deviceInode, &isDirectory)) << m.driver->getErrorText();
        m.driver->clearError();
        EXPECT_EQ(nullptr, m.driver->readInode(deviceInode));
        EXPECT_EQ(kExt2EmptyInode, m.driver->errorCode);
        // A reserved inode's last link stays (the resize inode).
        EXPECT_TRUE(m.driver->unlinkInode(7, &isDirectory));
        EXPECT_FALSE(isDirectory);
        Ext2Inode* resize = m.driver->readInode(7);
        ASSERT_NE(nullptr, resize);
        EXPECT_EQ(1, resize->getLinks());
        delete resize;
        ASSERT_TRUE(m.flushAndRelease());
    }
    // The one block gained is the device's attribute block.
    EXPECT_EQ(freeBefore + 1, dumpNumber(path, "Free blocks"));
    std::string output;
    EXPECT_TRUE(e2fsckClean(path, &output)) << output;
}

// Damaged bytes of the superblock and the descriptors: a code or a mount,
// never a crash, never a write.
TEST(Ext2_Driver, BitFlipsOfMetadataNeverWrite)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, ext4Options("metadata_csum,64bit,")));
    MemorySupport* memory = memoryCopy(path, 4096);
    memory->ensureOpen();
    int refused = 0;
    // Covers bytes 1024 to 3071: the superblock and, with 1 KiB blocks, the whole descriptor block
    // at 2048. One bit is flipped per byte, chosen by offset % 8, and flipped back at the end of
    // the iteration.
    for (uint64_t offset = 1024; offset < 1024 + 1024 + 1024; offset++) {
        SCOPED_TRACE(offset);
        unsigned char* byte = memory->sectorData(offset / 512) + offset % 512;
        *byte ^= (unsigned char)(1u << (offset % 8));
        memory->transfers.clear();
        bool failed = true;
        // Each iteration mounts a fresh driver over the same memory; refused or not, it must not
        // write, and any code it gives must lie between kExt2InvalidSuperBlock and kExt2LastError.
        Ext2_Driver* driver = new Ext2_Driver(memory, &failed, nullptr, false);
        if (failed) {
            refused++;
            EXPECT_GE(driver->errorCode, kExt2InvalidSuperBlock);
            EXPECT_LE(driver->errorCode, kExt2LastError);
        }
        driver->release();
        EXPECT_FALSE(hasWrite(*memory));
        *byte ^= (unsigned char)(1u << (offset % 8));
    }
    // Every byte of the superblock and of the four descriptors in use is
    // checksummed; the other slots are not looked at.
    EXPECT_EQ(1024 + 4 * 64, refused);
    memory->releaseOrClose();
    memory->release(0);
}

TEST(Ext2_Driver, DamagedBitmapChecksumRefusesAllocation)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("metadata_csum,")));
    Ext2ImageMetadata meta;
    ASSERT_TRUE(meta.load(path));
    // Bitmap block numbers times 1024 give byte offsets because the blocks are 1 KiB.
    fillBytes(path, meta.descriptor(0).getBlockBitmap() * 1024 + 100, 1, 0x5A);
    fillBytes(path, meta.descriptor(0).getInodeBitmap() * 1024, 1, 0x00);
    Mounted m(path);
    // The mount still succeeds; bitmap checksums are checked only when an allocation reads the
    // bitmap.
    ASSERT_FALSE(m.failed);
    uint64_t goal = 0;
    EXPECT_EQ(0u, m.driver->allocateClusters(goal, 1, 0));
    EXPECT_EQ(kExt2BlockBitmapChecksum, m.driver->errorCode);
    EXPECT_EQ(0u, m.driver->allocateClusters(goal, 1, 0));   // and every later one
    uint64_t n = 0;
    m.driver->clearError();
    EXPECT_FALSE(m.driver->allocateInode(0, &n));
    EXPECT_EQ(kExt2InodeBitmapChecksum, m.driver->errorCode);
}

TEST(Ext2_Driver, SuperBlockRestoreMarksTheVolumeModified)
{
    initIoLimits();
    registerExt2Driver();
    size_t hostDrivers = DriverManager::getDriverCount();
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 8192, ext4Options("metadata_csum,")));
    std::string head = readBytes(path, 0, 2048);
    std::vector<uint8_t> data(head.begin(), head.end());
    ImageFileSupport* support = new ImageFileSupport(path);
    support->ensureOpen();
    Flux_Premiers_Secteurs* stream = new Flux_Premiers_Secteurs(support, 10, false, true, 4, 4);
    // Writes the image's own first 2048 bytes back through the stream, so the superblock area is
    // restored onto the volume it came from.
    PumpResult result = restoreFromBytes(data, stream);
    EXPECT_TRUE(result.texts.empty());
    delete stream;
    // No driver is left registered once the stream is gone.
    EXPECT_EQ(0u, DriverManager::getDriverCount() - hostDrivers);
    support->releaseOrClose();
    support->release(0);
    // Restoring the superblock area leaves the volume marked not clean.
    EXPECT_EQ("not clean", dumpe2fsField(path, "Filesystem state"));
}

TEST(Ext2_Driver, BadBlockResetOfAnEmptyList)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, "-b 1024 -I 128 -O none,sparse_super,filetype"));
    Mounted m(path);
    ASSERT_FALSE(m.failed);
    // Resetting an empty bad-block list succeeds.
    EXPECT_TRUE(m.driver->resetBadClusters());
}

TEST(Ext2_Driver, ProbeRecognisesTheSuperBlockArea)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, "-b 1024 -I 128 -O none,sparse_super,filetype"));
    std::string head = readBytes(path, 0, 2048);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(head.data());
    uint8_t type = 0;
    // 2048 bytes cover the boot area and the superblock; one byte less, or a volume 1 KiB smaller
    // than the superblock's block count, is not recognised.
    EXPECT_TRUE(probeExt2(bytes, 2048, 4096 * 1024, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, &type));
    EXPECT_EQ(0x83, type);
    EXPECT_FALSE(probeExt2(bytes, 2047, 4096 * 1024, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr));
    EXPECT_FALSE(probeExt2(bytes, 2048, 4095 * 1024, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr));
    // Probing needs 2048 bytes: four 512-byte sectors, or one 4096-byte sector.
    EXPECT_EQ(4, ext2SectorsToProbe(512));
    EXPECT_EQ(1, ext2SectorsToProbe(4096));
    bool failed = false;
    // Without a support no driver is created, and failed is set.
    EXPECT_EQ(nullptr, createExt2Driver(nullptr, &failed, nullptr));
    EXPECT_TRUE(failed);
}

TEST(Ext2_Driver, ErrorTextsInBothLanguages)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(path, 4096, "-b 1024 -I 128 -O none,sparse_super,filetype"));
    Mounted m(path);
    // The code is set directly on the driver; each code maps to its own text.
    m.driver->errorCode = kExt2InvalidSuperBlock;
    EXPECT_STREQ("invalid super block", m.driver->getErrorText());
    m.driver->errorCode = kExt2DirectoryBlockChecksum;
    EXPECT_STREQ("invalid directory block checksum", m.driver->getErrorText());
    m.driver->errorCode = kDriverReadOnly;
    EXPECT_STREQ("driver is in read-only mode", m.driver->getErrorText());
}

// Sectors of 4096 bytes hold more than a superblock: every copy is read,
// patched and written back.
TEST(Ext2_Driver, LargeSectorsRewriteEveryCopyInPlace)
{
    ScratchDirectory scratch;
    std::string path = scratch.file("image");
    // With 4096-byte sectors and 4 KiB blocks, the superblock at byte 1024 shares sector 0 with
    // the boot area, and each backup shares its sector with whatever follows it.
    ASSERT_TRUE(makeExt2Image(path, 65536, ext4Options("metadata_csum,64bit,", "-b 4096 -g 2048")));
    uint64_t freeBefore = dumpNumber(path, "Free blocks");
    {
        ImageFileSupport* support = new ImageFileSupport(path, 4096);
        support->ensureOpen();
        bool failed = true;
        Ext2_Driver* driver = new Ext2_Driver(support, &failed, nullptr, false);
        ASSERT_FALSE(failed) << driver->getErrorText();
        uint64_t goal = 0;
        // An allocation, a flush, a free and a second flush: both rewrites must keep the sectors'
        // other bytes, and the free count must end where it started.
        EXPECT_EQ(1u, driver->allocateClusters(goal, 1, 0));
        EXPECT_TRUE(driver->flush());
        EXPECT_TRUE(driver->freeClusters(goal, 1));
        EXPECT_TRUE(driver->flush());
        driver->release();
        support->releaseOrClose();
        support->release(0);
    }
    EXPECT_EQ(freeBefore, dumpNumber(path, "Free blocks"));
    std::string output;
    EXPECT_TRUE(e2fsckClean(path, &output)) << output;
}
