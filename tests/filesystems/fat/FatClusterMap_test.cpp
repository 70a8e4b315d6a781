// The used-cluster map agrees with fsck.fat's count; allocation takes a
// free goal without searching, else the run its mode asks for.
#include "filesystems/fat/FatClusterMap.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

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
    map->init(20, 1);
    map->clearRange(0, 20);
    map->setRange(0, 3);
    map->setRange(6, 1);
    map->setRange(10, 2);
    map->setRange(17, 1);
}

}  // namespace

TEST(FatClusterMap, AllocationFollowsGoalThenMode)
{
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
        EXPECT_EQ(map.countClearBits(), before - c.got);
        map.release();
    }
}

TEST(FatClusterMap, FreeingClearsOnlyInsideTheMap)
{
    BitMap map;
    fillSample(&map);
    freeClusterRun(map, 19, 10);   // 19 used, 20-21 free already, rest outside
    EXPECT_FALSE(map.testBit(17));
    EXPECT_TRUE(map.testBit(11));
    freeClusterRun(map, 1, 5);     // not a cluster: nothing
    EXPECT_TRUE(map.testBit(0));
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
        ASSERT_TRUE(std::regex_search(output, m, std::regex("(\\d+)/(\\d+) clusters")));
        uint64_t used = std::stoull(m[1]);
        uint64_t total = std::stoull(m[2]);

        ImageFileSupport* support = new ImageFileSupport(path);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        {
            std::string boot = readBytes(path, 0, 512);
            T_FatLayout layout = readFatLayout((const unsigned char*)boot.data(), c.bits == 32);
            FatTable table;
            table.init(support, layout, (FatWidth)c.bits, true);
            BitMap map;
            ASSERT_EQ(buildUsedClusterMap(table, &map), 0);
            EXPECT_EQ(map.bitCount, total);
            EXPECT_EQ(map.bitCount - map.countClearBits(), used);
            map.release();
        }
        support->releaseOrClose();
        support->release(0);
    }
}

TEST(FatClusterMap, BadClustersBecomeFree)
{
    MemorySupport* support = new MemorySupport(100, 512);
    ASSERT_EQ(support->ensureOpen(), nullptr);
    {
        FatTable table;
        table.init(support, memoryFat16Layout(), kFat16, false);
        ASSERT_EQ(table.set(7, 0xFFF7), 0);
        ASSERT_EQ(table.set(4500, 0xFFF7), 0);
        ASSERT_EQ(table.set(8, 0xFFFF), 0);
        // With a map: its bits of the bad clusters are cleared.
        BitMap map;
        ASSERT_EQ(buildUsedClusterMap(table, &map), 0);
        EXPECT_EQ(map.countClearBits(), 4997u);
        int calls = 0;
        auto count = [](void* context) { ++*(int*)context; };
        bool changed = false;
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
        EXPECT_EQ(resetBadClusterEntries(table, nullptr, &built, count, &calls, &changed), 0);
        EXPECT_FALSE(changed);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(built.countClearBits(), 4999u);
        built.release();
    }
    support->releaseOrClose();
    support->release(0);
}
