// Chains end at an end-of-chain or free entry; loops, bad clusters and
// wild values are refused with their own codes, also on long chains in
// many pieces.
#include "filesystems/fat/FatChainReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystems/fat/FatCodes.h"
#include "filesystems/fat/FatTable.h"
#include "support/MemoryFatLayout.h"
#include "support/MemorySupport.h"

namespace {

// A FAT16 layout in memory: 5000 clusters, two FATs of 20 sectors.
class MemoryFat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        support = new MemorySupport(100, 512);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        table.init(support, memoryFat16Layout(), kFat16, false);
    }
    void TearDown() override
    {
        support->releaseOrClose();
        support->release(0);
    }
    // Links the clusters in order; the last gets value last.
    void link(const std::vector<uint32_t>& clusters, uint32_t last)
    {
        for (size_t i = 0; i + 1 < clusters.size(); ++i)
            ASSERT_EQ(table.set(clusters[i], clusters[i + 1]), 0);
        ASSERT_EQ(table.set(clusters.back(), last), 0);
    }

    MemorySupport* support = nullptr;
    FatTable table;
    FatChainReader reader;
    T_FatRuns runs;
};

}  // namespace

TEST_F(MemoryFat, ContiguousClustersMergeIntoRuns)
{
    link({ 10, 11, 12, 40, 41, 7 }, 0xFFFF);
    ASSERT_EQ(reader.read(table, 10, &runs), 0);
    ASSERT_EQ(runs.getSize(), 3u);
    EXPECT_EQ(runs[0].first, 10u);
    EXPECT_EQ(runs[0].count, 3u);
    EXPECT_EQ(runs[1].first, 40u);
    EXPECT_EQ(runs[1].count, 2u);
    EXPECT_EQ(runs[2].first, 7u);
    EXPECT_EQ(runs[2].count, 1u);
}

TEST_F(MemoryFat, EachDamageHasItsCode)
{
    static const struct { std::vector<uint32_t> chain; uint32_t last; int code; size_t runs; const char* why; } cases[] = {
        { { 10, 11, 12 }, 10, kFatLoopInChain, 0, "back to the first cluster" },
        { { 10, 11, 12 }, 12, kFatLoopInChain, 0, "onto itself" },
        { { 10, 11, 12 }, 0xFFF7, kFatBadClusterInChain, 0, "bad cluster" },
        { { 10, 11, 12 }, 0, 0, 1, "a free entry ends the chain" },
        { { 10, 11, 12 }, 0xFFF8, 0, 1, "lowest end-of-chain value" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        link(c.chain, c.last);
        EXPECT_EQ(reader.read(table, 10, &runs), c.code);
        EXPECT_EQ(runs.getSize(), c.runs);
    }
    // A value past the last cluster cannot be written through the table:
    // it is put on disk in both copies.
    link({ 10, 11, 12 }, 0xFFFF);
    ASSERT_EQ(table.writeBack(), 0);
    for (uint64_t fat : { 1, 21 }) {
        support->sectorData(fat)[24] = 0x8A;   // entry 12 = 5002
        support->sectorData(fat)[25] = 0x13;
    }
    table.invalidate();
    EXPECT_EQ(reader.read(table, 10, &runs), kFatInvalidCluster);
    EXPECT_EQ(reader.read(table, 1, &runs), kFatInvalidCluster);
    EXPECT_EQ(reader.read(table, 5002, &runs), kFatInvalidCluster);
    EXPECT_EQ(reader.read(table, 5001, &runs), 0);
}

TEST_F(MemoryFat, LoopsAreFoundInChainsOfManyPieces)
{
    // 400 pieces of one cluster, every other cluster, then back to the
    // 3rd piece: the visited map finds it.
    std::vector<uint32_t> chain;
    for (uint32_t i = 0; i < 400; ++i)
        chain.push_back(100 + 2 * i);
    link(chain, 104);
    EXPECT_EQ(reader.read(table, 100, &runs), kFatLoopInChain);
    // The same reader then reads a sound chain over the same clusters:
    // nothing of the last walk stays marked.
    link(chain, 0xFFFF);
    ASSERT_EQ(reader.read(table, 100, &runs), 0);
    EXPECT_EQ(runs.getSize(), 400u);
    EXPECT_EQ(reader.read(table, 100, &runs), 0);
    // A loop into the last piece, once the map is in use.
    link(chain, 898);
    EXPECT_EQ(reader.read(table, 100, &runs), kFatLoopInChain);
}

TEST_F(MemoryFat, AnUnreadableFatFailsTheWalk)
{
    link({ 10, 4000 }, 0xFFFF);
    support->failRead(1 + 15);        // FAT 0's second window
    support->failRead(1 + 20 + 15);   // and FAT 1's
    table.invalidate();
    EXPECT_EQ(reader.read(table, 10, &runs), kFatBadSectorAllFats);
    EXPECT_EQ(runs.getSize(), 0u);
}
