// The used-cluster map agrees with fsck.fat's count; allocation takes a
// free goal without searching, else the run its mode asks for.
#include "filesystems/fat/FatClusterMap.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <regex>
#include <string>
#include <utility>

#include "filesystems/fat/FatTable.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/MemoryFatLayout.h"
#include "support/ImageFileSupport.h"
#include "support/MemorySupport.h"
#include "support/TestPaths.h"

namespace {

// A map of 20 clusters (2-21) with these used: 2-4, 8, 12-13, 19.
// Free runs: 5-7 (3), 9-11 (3), 14-18 (5), 20-21 (2).
void fillSample(BitMap* map)
{
    // Bit i stands for cluster i + 2. The map is cleared, then bits 0-2 (clusters 2-4), bit 6 (8),
    // bits 10-11 (12-13) and bit 17 (19) are set.
    map->init(20, 1);
    map->clearRange(0, 20);
    map->setRange(0, 3);
    map->setRange(6, 1);
    map->setRange(10, 2);
    map->setRange(17, 1);
}

// A FAT16 table over a support in memory: the entries given, {cluster,
// value}, the others free.
struct MemoryFat16Table
{
    // Owns a 100-sector support in memory and a FatTable over it, with each given {cluster, value}
    // set through the table.
    explicit MemoryFat16Table(std::initializer_list<std::pair<uint32_t, uint32_t>> entries)
        : support(new MemorySupport(100, 512))
    {
        EXPECT_EQ(support->ensureOpen(), nullptr);
        table = new FatTable;
        table->init(support, memoryFat16Layout(), kFat16, false);
        for (const auto& entry : entries)
            EXPECT_EQ(table->set(entry.first, entry.second), 0) << entry.first;
    }
    // The table is deleted before the support it reads is released.
    ~MemoryFat16Table()
    {
        delete table;
        support->releaseOrClose();
        support->release(0);
    }

    MemorySupport* support;
    FatTable* table;
};

}  // namespace

TEST(FatClusterMap, AllocationFollowsGoalThenMode)
{
    // goal is read and written. A free goal is used where it stands; a used goal leaves the choice
    // to the mode. On success goal holds the run's first cluster. For example, goal 9 with 8 asked
    // gets 9-11, since 12 is used; goal 8 is used, so the longest run 14-18 is cut to 4.
    static const struct { uint64_t goal; uint32_t count; int mode; uint32_t got; uint64_t first; const char* why; } cases[] = {
        { 9, 2, kFatLongestRun, 2, 9, "free goal: the run from there" },
        { 9, 8, kFatLongestRun, 3, 9, "free goal: cut at the first used cluster" },
        { 8, 4, kFatLongestRun, 4, 14, "used goal, longest run, cut to the count" },
        { 0, 9, kFatLongestRun, 5, 14, "longest run shorter than asked" },
        { 0, 4, kFatFirstLongEnough, 4, 14, "first run of at least 4" },
        { 0, 3, kFatFirstLongEnough, 3, 5, "first run of at least 3" },
        { 0, 9, kFatFirstLongEnough, 0, 0, "no run long enough" },
        { 0, 9, kFatFirstAnyRun, 3, 5, "first run of any length" },
        { 25, 1, kFatFirstAnyRun, 1, 5, "goal past the map" },
        { 0, 0, kFatFirstAnyRun, 0, 0, "nothing asked" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        BitMap map;
        fillSample(&map);
        uint64_t goal = c.goal;
        uint64_t before = map.countClearBits();
        EXPECT_EQ(allocateClusterRun(map, goal, c.count, c.mode), c.got);
        if (c.got != 0) {
            EXPECT_EQ(goal, c.first);
            for (uint32_t i = 0; i < c.got; ++i)
                EXPECT_TRUE(map.testBit(c.first - 2 + i));
        }
        // Exactly got bits become used; a refused request changes no bit.
        EXPECT_EQ(map.countClearBits(), before - c.got);
        map.release();
    }
}

TEST(FatClusterMap, FreeingClearsOnlyInsideTheMap)
{
    BitMap map;
    fillSample(&map);
    // The run covers clusters 19-28, so only cluster 19 (bit 17) is freed; cluster 13 (bit 11)
    // stays used.
    freeClusterRun(map, 19, 10);   // 19 used, 20-21 free already, rest outside
    EXPECT_FALSE(map.testBit(17));
    EXPECT_TRUE(map.testBit(11));
    // A run that starts below cluster 2 is ignored as a whole, so cluster 2 (bit 0) stays used.
    freeClusterRun(map, 1, 5);     // not a cluster: nothing
    EXPECT_TRUE(map.testBit(0));
    // The first clear bit is 3, so the result is cluster 5. Once every bit is set, the result is
    // 0.
    EXPECT_EQ(firstFreeCluster(map), 5u);
    map.setRange(0, 20);
    EXPECT_EQ(firstFreeCluster(map), 0u);
    map.release();
}

TEST(FatClusterMap, BuiltMapCountsWhatFsckCounts)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    static const struct { int bits; uint64_t sizeKiB; const char* options; } cases[] = {
        { 12, 1440, "" }, { 16, 16384, "" }, { 32, 40960, "-s 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        ScratchDirectory scratch;
        std::string path = scratch.file("v.img");
        ASSERT_TRUE(makeFatImage(path, c.bits, c.sizeKiB, c.options));
        ASSERT_TRUE(putFatFile(path, scratch.file("a"), "::A.BIN", 30000, 1));
        ASSERT_TRUE(putFatFile(path, scratch.file("b"), "::B.BIN", 5000, 2));
        mtoolsRun("mmd", path, "::D");
        std::string output;
        ASSERT_EQ(fsckFat(path, &output), 0);
        std::smatch m;
        // fsck.fat's report holds "used/total clusters"; both numbers are taken from that line.
        ASSERT_TRUE(std::regex_search(output, m, std::regex("(\\d+)/(\\d+) clusters")));
        uint64_t used = std::stoull(m[1]);
        uint64_t total = std::stoull(m[2]);

        ImageFileSupport* support = new ImageFileSupport(path);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        {
            std::string boot = readBytes(path, 0, 512);
            // The layout comes from the image's own boot sector, with the second argument true
            // only for FAT32.
            T_FatLayout layout = readFatLayout((const unsigned char*)boot.data(), c.bits == 32);
            FatTable table;
            table.init(support, layout, (FatWidth)c.bits, true);
            BitMap map;
            ASSERT_EQ(buildUsedClusterMap(table, &map), 0);
            // The map holds one bit per cluster, and its set bits must match fsck.fat's used
            // count.
            EXPECT_EQ(map.bitCount, total);
            EXPECT_EQ(map.bitCount - map.countClearBits(), used);
            map.release();
        }
        support->releaseOrClose();
        support->release(0);
    }
}

TEST(FatClusterMap, WindowsMarkBadClustersByTheirRule)
{
    // Clusters 7 bad, 8 the end of a chain, 9 a link; the rest free.
    MemoryFat16Table memory({ { 7, 0xFFF7 }, { 8, 0xFFFF }, { 9, 10 } });
    // Cluster 7 is bad, 8 ends a chain, and 9 links to 10, whose own entry is still free.
    FatTable& table = *memory.table;
    {
        // first is a map index, the cluster minus 2, and window bit i is cluster first + 2 + i;
        // with first 0, bits 5-7 are clusters 7-9. Under kFatBadClustersFree cluster 7 stays clear
        // but is still reported. The window starting at cluster 8 holds no bad cluster.
        static const struct {
            uint64_t first;
            uint64_t count;
            int rule;
            const char* bits;   // of the window, '1' for used
            bool badSeen;
        } cases[] = {
            { 0, 10, kFatBadClustersUsed, "0000011100", true },
            { 0, 10, kFatBadClustersFree, "0000001100", true },   // a save leaves it out
            { 6, 4, kFatBadClustersFree, "1100", false },         // a window past it
            { 5, 2, kFatBadClustersUsed, "11", true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.bits) + (c.rule == kFatBadClustersUsed ? " used" : " free"));
            BitMap map;
            map.init(c.count, 1);
            map.clearRange(0, c.count);
            bool bad = false;
            ASSERT_EQ(markUsedClusters(table, map, c.first, c.count, c.rule, &bad), 0);
            std::string bits;
            for (uint64_t i = 0; i < c.count; ++i)
                bits += map.testBit(i) ? '1' : '0';
            EXPECT_EQ(bits, c.bits);
            EXPECT_EQ(bad, c.badSeen);
            map.release();
        }
        // A window past the last cluster stops at the failed entry.
        BitMap map;
        map.init(8, 1);
        map.clearRange(0, 8);
        bool bad = false;
        // The window starts four clusters before the map's end and asks for eight, so it runs past
        // the last cluster and must fail.
        EXPECT_NE(markUsedClusters(table, map, table.getClusterCount() - 4, 8, kFatBadClustersFree,
                                   &bad),
                  0);
        map.release();
    }
}

TEST(FatClusterMap, BadClustersBecomeFree)
{
    // Clusters 7 and 4500 are bad, and 8 ends a chain.
    MemoryFat16Table memory({ { 7, 0xFFF7 }, { 4500, 0xFFF7 }, { 8, 0xFFFF } });
    FatTable& table = *memory.table;
    {
        // With a map: its bits of the bad clusters are cleared.
        BitMap map;
        ASSERT_EQ(buildUsedClusterMap(table, &map), 0);
        // 5000 clusters with 3 used, the two bad ones counted as used, leave 4997 clear.
        EXPECT_EQ(map.countClearBits(), 4997u);
        int calls = 0;
        auto count = [](void* context) { ++*(int*)context; };
        bool changed = false;
        // Both bad entries become 0 in the table and their bits clear, giving 4999. Here the
        // callback runs once with calls as its context, and changed reports that the table was
        // altered.
        EXPECT_EQ(resetBadClusterEntries(table, &map, nullptr, count, &calls, &changed), 0);
        EXPECT_TRUE(changed);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(map.countClearBits(), 4999u);
        int code = 0;
        EXPECT_EQ(table.get(7, &code), 0u);
        EXPECT_EQ(table.get(4500, &code), 0u);
        EXPECT_EQ(table.get(8, &code), 0xFFFFu);
        map.release();
        // Without: a map of what is left is built; nothing to change.
        BitMap built;
        // With no map given, one is built into built. No bad entry is left, so changed is false
        // and the callback does not run again.
        EXPECT_EQ(resetBadClusterEntries(table, nullptr, &built, count, &calls, &changed), 0);
        EXPECT_FALSE(changed);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(built.countClearBits(), 4999u);
        built.release();
    }
}
