// The FAT window reads every active copy and refuses copies that differ;
// entries of every width read and write as mtools and fsck.fat see them.
#include "filesystems/fat/FatTable.h"

#include <gtest/gtest.h>

#include <string>

#include "filesystems/fat/FatChainReader.h"
#include "filesystems/fat/FatCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/MemoryFatLayout.h"
#include "support/ImageFileSupport.h"
#include "support/MemorySupport.h"
#include "support/TestPaths.h"

namespace {

// An image of one width opened as a support, with its FAT.
class FatVolume
{
public:
    // Only the image is built here; made records whether mkfs.fat succeeded, and nothing is opened
    // until open().
    FatVolume(const ScratchDirectory& scratch, int bits, uint64_t sizeKiB,
              const std::string& options = "")
        : path(scratch.file("volume.img"))
    {
        made = makeFatImage(path, bits, sizeKiB, options);
    }
    ~FatVolume() { close(); }

    // Opens the image as it stands now.
    bool open()
    {
        // Closing first lets each open see bytes edited on disk since the last open. The layout
        // comes from the boot sector, the width from the cluster count, and the table is set up
        // writable.
        close();
        support = new ImageFileSupport(path);
        // ensureOpen returns null on success, so anything else counts as a failed open.
        if (!support->isOpen() || support->ensureOpen() != nullptr)
            return false;
        std::string boot = readBytes(path, 0, 512);
        layout = readFatLayout((const unsigned char*)boot.data(), layout32());
        width = (FatWidth)fatWidthOfClusterCount(layout.clusterCount);
        table = new FatTable();
        table->init(support, layout, width, false);
        return true;
    }
    void close()
    {
        // The table is deleted before the support it reads through is released.
        delete table;
        table = nullptr;
        if (support != nullptr) {
            support->releaseOrClose();
            support->release(0);
            support = nullptr;
        }
    }
    bool layout32() const
    {
        std::string boot = readBytes(path, 0, 512);
        // The 16-bit sectors-per-FAT field at boot byte 22 is zero on FAT32, where the count sits
        // in the 32-bit field.
        return readLe16((const unsigned char*)boot.data() + 22) == 0;
    }
    // Byte offset of a FAT copy, from the boot sector on disk.
    uint64_t fatOffset(uint32_t copy) const
    {
        std::string boot = readBytes(path, 0, 512);
        T_FatLayout l = readFatLayout((const unsigned char*)boot.data(), layout32());
        // This assumes 512-byte sectors. Copy 0 starts after the reserved sectors, and each later
        // copy one FAT length further on.
        return ((uint64_t)l.reservedSectors + (uint64_t)copy * l.sectorsPerFat) * 512;
    }

    std::string path;
    bool made = false;
    ImageFileSupport* support = nullptr;
    FatTable* table = nullptr;
    T_FatLayout layout = {};
    // Holds kFat12 only until open() derives the real width.
    FatWidth width = kFat12;
};

// One image of each width: {bits, size in KiB, mkfs.fat options}.
const struct { int bits; uint64_t sizeKiB; const char* options; } kWidths[] = {
    { 12, 1440, "" }, { 16, 16384, "" }, { 32, 40960, "-s 1" },
};

}  // namespace

// A 20000-byte file must take one contiguous run of clusters; with 512-byte clusters, for example,
// that is (20000 + 511) / 512 = 40.
TEST(FatTable, ReadsTheChainsThatMtoolsWrote)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    for (const auto& c : kWidths) {
        SCOPED_TRACE(c.bits);
        ScratchDirectory scratch;
        FatVolume volume(scratch, c.bits, c.sizeKiB, c.options);
        ASSERT_TRUE(volume.made);
        // Three clusters' worth or more, whatever the cluster size.
        ASSERT_TRUE(putFatFile(volume.path, scratch.file("a"), "::A.BIN", 20000, 1));
        ASSERT_TRUE(volume.open());
        EXPECT_EQ((int)volume.width, c.bits);
        // mtools gives the first file the first free cluster, right after
        // the FAT32 root.
        uint32_t first = c.bits == 32 ? 3 : 2;
        FatChainReader reader;
        T_FatRuns runs;
        // read returns 0 on success and merges the contiguous clusters into runs.
        ASSERT_EQ(reader.read(*volume.table, first, &runs), 0);
        ASSERT_EQ(runs.getSize(), 1u);
        EXPECT_EQ(runs[0].first, first);
        uint32_t clusters = (20000 + volume.layout.clusterSize - 1) / volume.layout.clusterSize;
        EXPECT_EQ(runs[0].count, clusters);
    }
}

// The chain 9 -> 10 -> 11 -> end is written with its neighbours 8 and 12 left free. On FAT32,
// entry 10's top byte is first set to 0x50 in both copies. Writing 11 there must keep its upper 4
// reserved bits, so the bytes become 0B 00 00 50, that is 0x5000000B.
TEST(FatTable, WritesKeepNeighboursAndTopBits)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    for (const auto& c : kWidths) {
        SCOPED_TRACE(c.bits);
        ScratchDirectory scratch;
        FatVolume volume(scratch, c.bits, c.sizeKiB, c.options);
        ASSERT_TRUE(volume.made);
        if (c.bits == 32) {   // top bits that a write must keep
            // 10 * 4 + 3 = byte 43, the high byte of the 4-byte entry 10.
            fillBytes(volume.path, volume.fatOffset(0) + 10 * 4 + 3, 1, 0x50);
            fillBytes(volume.path, volume.fatOffset(1) + 10 * 4 + 3, 1, 0x50);
        }
        ASSERT_TRUE(volume.open());
        FatTable& t = *volume.table;
        // The end-of-chain value depends on the width, so it is read from the table.
        uint32_t end = t.getEndOfChain();
        EXPECT_EQ(t.set(9, 10), 0);
        EXPECT_EQ(t.set(10, 11), 0);
        EXPECT_EQ(t.set(11, end), 0);
        int code = -1;
        EXPECT_EQ(t.get(9, &code), 10u);
        EXPECT_EQ(t.get(10, &code), 11u);
        EXPECT_EQ(t.get(11, &code), end);
        EXPECT_EQ(t.get(12, &code), 0u);
        EXPECT_EQ(t.get(8, &code), 0u);
        // writeBack puts the window into both FAT copies and returns 0 when it succeeds.
        EXPECT_EQ(t.writeBack(), 0);
        volume.close();
        if (c.bits == 32) {
            EXPECT_EQ(readBytes(volume.path, volume.fatOffset(0) + 40, 4),
                      std::string("\x0b\x00\x00\x50", 4));
        }
        // Both copies hold the chain; fsck.fat sees clusters 9-11 as a
        // chain nobody owns, so the verdict is only that both FATs agree.
        EXPECT_EQ(readBytes(volume.path, volume.fatOffset(0), 64),
                  readBytes(volume.path, volume.fatOffset(1), 64));
        // Reopening reads the chain back from disk, where it must form one run of three clusters.
        ASSERT_TRUE(volume.open());
        FatChainReader reader;
        T_FatRuns runs;
        ASSERT_EQ(reader.read(*volume.table, 9, &runs), 0);
        ASSERT_EQ(runs.getSize(), 1u);
        EXPECT_EQ(runs[0].count, 3u);
    }
}

// Entries 0 and 1 are reserved and value 1 is no cluster, so these are refused. 0 (free), 0xFFF7
// and 0xFFF8-0xFFFF are accepted as FAT16 marks. Cluster numbers start at 2, so count + 1 is the
// highest valid value or entry, and count + 2 is refused both ways.
TEST(FatTable, RefusesValuesThatAreNoCluster)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    FatVolume volume(scratch, 16, 16384);
    ASSERT_TRUE(volume.made && volume.open());
    FatTable& t = *volume.table;
    uint32_t count = (uint32_t)t.getClusterCount();
    static const struct { uint32_t entry; uint32_t value; int code; } cases[] = {
        { 5, 1, kFatInvalidCluster },
        { 5, 0, 0 },
        { 5, 0xFFF7, 0 },
        { 5, 0xFFF8, 0 },
        { 5, 0xFFFF, 0 },
        { 1, 5, kFatInvalidCluster },
        { 0, 5, kFatInvalidCluster },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " <- " + std::to_string(c.value));
        EXPECT_EQ(t.set(c.entry, c.value), c.code);
    }
    EXPECT_EQ(t.set(5, count + 2), kFatInvalidCluster);
    EXPECT_EQ(t.set(5, count + 1), 0);
    EXPECT_EQ(t.set(count + 2, 0), kFatInvalidCluster);
    int code = 0;
    // An out-of-range get returns all ones and reports the error through code.
    EXPECT_EQ(t.get(count + 2, &code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kFatInvalidCluster);
    EXPECT_EQ(t.load(count + 2), kFatInvalidCluster);
}

TEST(FatTable, CopiesThatDifferStopTheirWindow)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    FatVolume volume(scratch, 16, 16384);
    ASSERT_TRUE(volume.made);
    // The changed byte is in entry 100 of FAT 1, inside the first window (entries 0-3839), so
    // every entry of that window reports the mismatch.
    fillBytes(volume.path, volume.fatOffset(1) + 2 * 100, 1, 0x33);
    ASSERT_TRUE(volume.open());
    int code = 0;
    volume.table->get(2, &code);
    EXPECT_EQ(code, kFatUnequalFats);
    volume.table->get(3000, &code);
    EXPECT_EQ(code, kFatUnequalFats);
    // The next window (15 sectors = 3840 entries on) is whole in both.
    EXPECT_EQ(volume.table->get(3840, &code), 0u);
    EXPECT_EQ(code, 0);
}

TEST(FatTable, Fat32WithOneActiveFatReadsOnlyThatOne)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    FatVolume volume(scratch, 32, 40960, "-s 1");
    ASSERT_TRUE(volume.made);
    // In the FAT32 flags at boot byte 40, 0x80 turns mirroring off and the low bits pick FAT 1.
    fillBytes(volume.path, 40, 1, 0x81);   // only FAT 1 is active
    fillBytes(volume.path, volume.fatOffset(0) + 4 * 20, 4, 0x44);   // junk in FAT 0
    ASSERT_TRUE(volume.open());
    EXPECT_EQ(volume.layout.activeFatCount, 1u);
    EXPECT_EQ(volume.layout.activeFatIndex, 1u);
    int code = 0;
    // The junk written in FAT 0 is not seen, because only FAT 1 is read.
    EXPECT_EQ(volume.table->get(20, &code), 0u);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(volume.table->set(21, 0x0FFFFFFF), 0);
    EXPECT_EQ(volume.table->writeBack(), 0);
    volume.close();
    EXPECT_EQ(readBytes(volume.path, volume.fatOffset(1) + 4 * 21, 4), std::string("\xff\xff\xff\x0f"));
    // With mirroring off, the write reaches only FAT 1 and FAT 0 stays zero.
    EXPECT_EQ(readBytes(volume.path, volume.fatOffset(0) + 4 * 21, 4), std::string(4, '\0'));
}

TEST(FatTable, ASectorLostInOneCopyComesFromTheOther)
{
    // 100 sectors of 512 bytes. The failed reads imply FAT 0 starts at sector 1 and FAT 1 at
    // sector 21, with 20 sectors per FAT.
    MemorySupport* support = new MemorySupport(100, 512);
    ASSERT_EQ(support->ensureOpen(), nullptr);
    support->failRead(1 + 3);         // FAT 0, sector 3
    support->failRead(1 + 20 + 16);   // FAT 1, sector 16 (second window)
    support->failRead(1 + 16);        // ... and FAT 0 too
    {
        FatTable table;
        table.init(support, memoryFat16Layout(), kFat16, false);
        int code = 0;
        // FAT 0's sector 3 cannot be read, so the first window takes that sector from FAT 1 and
        // reports no error.
        EXPECT_EQ(table.get(2, &code), 0u);
        EXPECT_EQ(code, 0);
        table.get(3840, &code);
        // Entry 3840 falls in the second window, where sector 16 fails in both copies.
        EXPECT_EQ(code, kFatBadSectorAllFats);
        EXPECT_EQ(table.windowLastEntry, 0u);   // emptied
    }
    support->releaseOrClose();
    support->release(0);
}

TEST(FatTable, AWriteThatReachesNoCopyIsReported)
{
    // FAT 0's sector 2 rejects writes from the start.
    MemorySupport* support = new MemorySupport(100, 512);
    ASSERT_EQ(support->ensureOpen(), nullptr);
    support->failWrite(1 + 2);
    {
        FatTable table;
        table.init(support, memoryFat16Layout(), kFat16, false);
        EXPECT_EQ(table.set(2, 0xFFFF), 0);
        EXPECT_EQ(table.writeBack(), 0);   // sector 0 of the window reached both
        EXPECT_EQ(table.set(2, 3), 0);
        EXPECT_EQ(table.writeBack(), 0);   // only FAT 0's sector 2 fails: FAT 1 took it
        support->failWrite(1 + 20 + 2);
        EXPECT_EQ(table.set(2, 4), 0);
        // Once FAT 1's sector 2 also fails, no copy holds that sector and the error is reported.
        EXPECT_EQ(table.writeBack(), kFatBadSectorAllFats);
        // The table is left clean even after the failed write.
        EXPECT_FALSE(table.isDirty());
    }
    {
        FatTable readOnly;
        // A read-only table accepts set in memory but refuses to write it back.
        readOnly.init(support, memoryFat16Layout(), kFat16, true);
        EXPECT_EQ(readOnly.set(5, 6), 0);
        EXPECT_EQ(readOnly.writeBack(), kFatReadOnlyDriver);
    }
    support->releaseOrClose();
    support->release(0);
}

TEST(FatTable, CleanBitLivesInEntryOne)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    // Entry 1 holds the clean bit in its high byte: bytes 2-3 on FAT16 make byte 3, and bytes 4-7
    // on FAT32 make byte 7.
    static const struct { int bits; uint64_t sizeKiB; const char* options; uint64_t byte; } cases[] = {
        { 16, 16384, "", 3 }, { 32, 40960, "-s 1", 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        ScratchDirectory scratch;
        FatVolume volume(scratch, c.bits, c.sizeKiB, c.options);
        ASSERT_TRUE(volume.made && volume.open());
        bool clean = false;
        EXPECT_EQ(volume.table->readCleanBit(&clean), 0);
        EXPECT_TRUE(clean);
        EXPECT_EQ(volume.table->writeCleanBit(false), 0);
        volume.close();
        std::string output;
        // fsck.fat exits with 1 while the volume is marked unclean, and both copies must hold the
        // same byte.
        EXPECT_EQ(fsckFat(volume.path, &output), 1) << output;
        EXPECT_EQ(readBytes(volume.path, volume.fatOffset(0) + c.byte, 1),
                  readBytes(volume.path, volume.fatOffset(1) + c.byte, 1));
        ASSERT_TRUE(volume.open());
        EXPECT_EQ(volume.table->readCleanBit(&clean), 0);
        EXPECT_FALSE(clean);
        EXPECT_EQ(volume.table->writeCleanBit(true), 0);
        volume.close();
        // Once the clean bit is restored, fsck.fat exits with 0.
        EXPECT_EQ(fsckFat(volume.path, &output), 0) << output;
    }
}
