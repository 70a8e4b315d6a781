// A block list keeps runs, holes and uninitialised runs within their record
// limits, hands out pieces from its cursor, and grows and shrinks through
// the driver's allocator without keeping clusters beyond its limit.
#include "filesystems/driver/BlockList.h"

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/io/IoCodes.h"
#include "support/MemorySupport.h"
#include "support/ToyFilesystem.h"

namespace {

// A record as stored: for a run, the first block and a signed count. For a hole, `first` holds the
// length and the count is 0. For an uninitialised run, the count has kUninit set.
struct Span
{
    uint64_t first;
    int32_t count;
};

// Copies the records into a vector so they can be compared by value.
std::vector<Span> runsOf(const BlockList& list)
{
    std::vector<Span> runs;
    for (size_t i = 0; i < list.runs.getSize(); ++i)
        runs.push_back(Span{ list.runs[i].first, list.runs[i].count });
    return runs;
}

void expectRuns(const BlockList& list, const std::vector<Span>& wanted, uint64_t total)
{
    std::vector<Span> runs = runsOf(list);
    // The size is asserted so that the loop never indexes past either vector.
    ASSERT_EQ(runs.size(), wanted.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].first, wanted[i].first);
        EXPECT_EQ(runs[i].count, wanted[i].count);
    }
    EXPECT_EQ(list.totalBlocks, total);
}

// The top bit of the 32-bit count, which marks an uninitialised run; expected counts are written
// as kUninit | length.
const int32_t kUninit = static_cast<int32_t>(0x80000000u);

// The allocator answers scripted runs in turn and records what it is asked
// and what is given back.
class ScriptedAllocator : public ToyDriver
{
public:
    struct Call
    {
        uint64_t goal;
        uint32_t count;
        int mode;
    };
    struct Freed
    {
        uint64_t first;
        uint64_t count;
    };

    explicit ScriptedAllocator(MemorySupport* support) : ToyDriver(support, 1, true) {}

    // Logs the request, then answers with the next scripted run. `goal` is set to the run's start
    // and the length is clipped to `count`. Once the script runs out it returns 0. For example,
    // script {10,2} asked for 7 sets goal 10 and returns 2.
    uint32_t allocateClusters(uint64_t& goal, uint32_t count, int mode) override
    {
        calls.push_back(Call{ goal, count, mode });
        if (next >= script.size())
            return 0;
        Span run = script[next++];
        goal = run.first;
        return static_cast<uint32_t>(run.count) < count ? static_cast<uint32_t>(run.count)
                                                        : count;
    }
    bool freeClusters(uint64_t first, uint64_t count) override
    {
        // Every give-back is logged, including one that fails.
        freed.push_back(Freed{ first, count });
        if (failFree) {
            errorCode = kDriverBadSectorWrite;
            return false;
        }
        return true;
    }

    std::vector<Span> script;
    // Index of the next scripted run to hand out.
    size_t next = 0;
    std::vector<Call> calls;
    std::vector<Freed> freed;
};

class BlockListTest : public ::testing::Test
{
protected:
    BlockListTest() : support(new MemorySupport(64, 512)), allocator(new ScriptedAllocator(support))
    {
    }
    ~BlockListTest() override
    {
        // The allocator is released before the support it was built on.
        allocator->release();
        support->release(0);
    }

    MemorySupport* support;
    ScriptedAllocator* allocator;
};

}  // namespace

TEST(BlockList, AppendsMergeWithinTheRecordLimits)
{
    enum Op { kRun, kUninitialised, kHole };
    struct Step
    {
        Op op;
        uint64_t first;
        uint64_t count;
    };
    // Records hold at most 0x7fffffff blocks, and a hole's length goes up to 0xffffffff. A run of
    // 0x80000000 becomes 0x7fffffff from block 0 plus 1 from 0x7fffffff. Appending 3 after
    // 0x7ffffffe tops the first record up by one, and 2 go on from 0x7fffffff. Holes of 0xfffffffe
    // and 4 give 0xffffffff and 3, for a total of 0x100000002.
    static const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<Span> runs;
        uint64_t total;
    } cases[] = {
        { "contiguous runs merge", { { kRun, 10, 5 }, { kRun, 15, 3 } }, { { 10, 8 } }, 8 },
        { "a gap starts a run", { { kRun, 10, 8 }, { kRun, 19, 1 } }, { { 10, 8 }, { 19, 1 } }, 9 },
        { "a long run is split", { { kRun, 0, 0x80000000ull } },
          { { 0, 0x7fffffff }, { 0x7fffffff, 1 } }, 0x80000000ull },
        { "a merge fills the first record", { { kRun, 0, 0x7ffffffe }, { kRun, 0x7ffffffe, 3 } },
          { { 0, 0x7fffffff }, { 0x7fffffff, 2 } }, 0x80000001ull },
        { "holes merge", { { kHole, 0, 3 }, { kHole, 0, 5 } }, { { 8, 0 } }, 8 },
        { "a long hole is split", { { kHole, 0, 0xfffffffeull }, { kHole, 0, 4 } },
          { { 0xffffffffull, 0 }, { 3, 0 } }, 0x100000002ull },
        { "uninitialised runs never merge", { { kUninitialised, 4, 2 }, { kUninitialised, 6, 2 } },
          { { 4, kUninit | 2 }, { 6, kUninit | 2 } }, 4 },
        { "a run does not merge into an uninitialised one",
          { { kUninitialised, 4, 2 }, { kRun, 6, 2 } }, { { 4, kUninit | 2 }, { 6, 2 } }, 4 },
        { "a run after a hole", { { kRun, 5, 1 }, { kHole, 0, 2 }, { kRun, 6, 1 } },
          { { 5, 1 }, { 2, 0 }, { 6, 1 } }, 4 },
        { "an empty run adds nothing", { { kRun, 5, 0 } }, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Appending needs no allocator, and kNoLimit lets any block number in.
        BlockList list(nullptr, BlockList::kNoLimit);
        for (const Step& step : c.steps) {
            if (step.op == kRun)
                list.appendRun(step.first, step.count);
            else if (step.op == kUninitialised)
                list.appendUninitialisedRun(step.first, step.count);
            else
                list.appendHole(step.count);
        }
        expectRuns(list, c.runs, c.total);
    }
}

TEST(BlockList, PiecesFollowTheCursor)
{
    BlockList list(nullptr, BlockList::kNoLimit);
    list.appendRun(100, 3);
    list.appendHole(2);
    list.appendUninitialisedRun(200, 4);
    uint64_t first = 0;
    bool hole = false;
    bool initialised = false;

    // From position 0 the piece is the whole first run of 3, clipped at the run's end and not at
    // the limit of 100.
    EXPECT_EQ(list.pieceAt(0, 100, first, hole, initialised), 3u);
    EXPECT_EQ(first, 100u);
    EXPECT_TRUE(initialised);
    EXPECT_FALSE(hole);
    // The cursor moved past those 3 blocks, so the next piece is the hole of 2.
    EXPECT_EQ(list.nextPieceUpTo(97, first, hole, initialised), 2u);
    EXPECT_TRUE(hole);
    EXPECT_EQ(list.nextPiece(first, hole, initialised), 4u);
    EXPECT_EQ(first, 200u);
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(hole);
    EXPECT_EQ(list.nextPiece(first, hole, initialised), 0u);

    // Inside a run, and the end of the list, which is a valid position.
    EXPECT_EQ(list.pieceAt(1, 1, first, hole, initialised), 1u);
    // Position 1 is one block into the run starting at 100, and the limit of 1 keeps the piece to
    // one block.
    EXPECT_EQ(first, 101u);
    // Position 6 is 3 run blocks, plus 2 hole blocks, plus 1 into the run at 200: first is 201 and
    // 3 blocks remain.
    EXPECT_EQ(list.pieceAt(6, 10, first, hole, initialised), 3u);
    EXPECT_EQ(first, 201u);
    // The end of the list is a valid position that yields no piece. One past the end is refused.
    EXPECT_TRUE(list.setPosition(list.totalBlocks));
    EXPECT_EQ(list.nextPieceUpTo(5, first, hole, initialised), 0u);
    EXPECT_FALSE(list.setPosition(list.totalBlocks + 1));
    // Past the end, pieceAt gives 0 blocks and sets `first` to 0.
    EXPECT_EQ(list.pieceAt(10, 1, first, hole, initialised), 0u);
    EXPECT_EQ(first, 0u);

    // The limit runs out across calls.
    list.setPosition(0);
    EXPECT_EQ(list.nextPieceUpTo(2, first, hole, initialised), 2u);
    // The limit of 2 taken by nextPieceUpTo still holds for the plain nextPiece that follows.
    EXPECT_EQ(list.nextPiece(first, hole, initialised), 0u);

    // Record 1 is the hole of 2. Index 3 is past the three records.
    EXPECT_EQ(list.getRunLength(1), 2u);
    EXPECT_EQ(list.getRunLength(3), 0u);
    // The goal is the block after the last run: 200 + 4 = 204.
    EXPECT_EQ(list.getAllocationGoal(), 204u);
}

TEST(BlockList, MarksWholeUninitialisedRunsOnly)
{
    // Runs: 4 uninitialised, 2 uninitialised, 3 initialised.
    static const struct {
        const char* name;
        uint64_t first;
        uint64_t count;
        bool ok;
        bool firstCleared;
        bool secondCleared;
    } cases[] = {
        { "the first run", 0, 4, true, true, false },
        { "two runs that are not full", 0, 6, false, false, false },
        { "the second run alone", 4, 2, true, false, true },
        { "half a run", 0, 2, false, false, false },
        { "not at a run start", 1, 3, false, false, false },
        { "an initialised run", 6, 3, false, false, false },
        { "more than the runs hold", 4, 5, false, false, false },
        { "into the initialised run", 0, 7, false, false, false },
        { "past the end", 10, 1, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockList list(nullptr, BlockList::kNoLimit);
        list.appendUninitialisedRun(10, 4);
        list.appendUninitialisedRun(20, 2);
        list.appendRun(30, 3);
        // Position 5 is one block into the second run (run 0 holds 4), which the checks below
        // expect to be kept.
        list.setPosition(5);
        // Only a range starting at a run start and ending at a run end, within uninitialised runs,
        // is accepted. Spanning two runs is refused here because the first record is not full; a
        // full record is covered in the next test.
        EXPECT_EQ(list.markInitialised(c.first, c.count), c.ok);
        EXPECT_EQ(list.runs[0].count, c.firstCleared ? 4 : (kUninit | 4));
        EXPECT_EQ(list.runs[1].count, c.secondCleared ? 2 : (kUninit | 2));
        EXPECT_EQ(list.runs[2].count, 3);
        // The cursor is where it was.
        EXPECT_EQ(list.cursorRun, 1u);
        EXPECT_EQ(list.cursorOffset, 1u);
    }
}

TEST(BlockList, FullUninitialisedRunsMarkTogether)
{
    BlockList list(nullptr, BlockList::kNoLimit);
    list.appendUninitialisedRun(0, 0x80000001ull);
    EXPECT_EQ(list.runs.getSize(), 2u);
    // The split made by 0x80000001 is marked by one call that covers both records.
    EXPECT_TRUE(list.markInitialised(0, 0x80000001ull));
    EXPECT_EQ(list.runs[0].count, 0x7fffffff);
    EXPECT_EQ(list.runs[1].count, 2);
}

TEST_F(BlockListTest, GrowsThroughShortRunsFromTheReturnedGoal)
{
    allocator->script = { { 10, 2 }, { 12, 3 }, { 40, 5 } };
    BlockList list(allocator, BlockList::kNoLimit);
    list.appendRun(8, 2);
    // The first goal is 10, the block after 8+2. Run {10,2} merges, leaving 5. The next call asks
    // from the returned goal 10 and gets {12,3}, which merges into {8,7}, leaving 2. Then a call
    // from goal 12 gets {40,5}, clipped to {40,2}, for a total of 2+7 = 9.
    EXPECT_EQ(list.growAfterLast(7), 7u);
    expectRuns(list, { { 8, 7 }, { 40, 2 } }, 9);
    ASSERT_EQ(allocator->calls.size(), 3u);
    EXPECT_EQ(allocator->calls[0].goal, 10u);
    EXPECT_EQ(allocator->calls[0].count, 7u);
    EXPECT_EQ(allocator->calls[1].goal, 10u);
    EXPECT_EQ(allocator->calls[1].count, 5u);
    EXPECT_EQ(allocator->calls[2].goal, 12u);
    EXPECT_EQ(allocator->calls[2].count, 2u);
    for (const auto& call : allocator->calls)
        EXPECT_EQ(call.mode, 0);
    EXPECT_TRUE(allocator->freed.empty());
}

TEST_F(BlockListTest, GrowthGivesBackWhatLiesBeyondTheLimit)
{
    // Beyond the limit: freed, then the wider searches from cluster 0.
    allocator->script = { { 50, 4 }, { 18, 4 }, { 5, 2 } };
    // Block 20 is the last one the list may keep.
    BlockList list(allocator, 20);
    // Run {50,4} lies wholly beyond 20 and is freed. The searches that follow start from 0 in mode
    // 1: {18,4} keeps 18..20 and frees 21, then {5,2} fills 2 of the 3 still wanted. The last
    // search is for 1 and gets nothing, so the call returns 3+2 = 5.
    EXPECT_EQ(list.grow(30, 6), 5u);
    expectRuns(list, { { 18, 3 }, { 5, 2 } }, 5);
    // The fourth search finds nothing.
    ASSERT_EQ(allocator->calls.size(), 4u);
    EXPECT_EQ(allocator->calls[0].mode, 0);
    EXPECT_EQ(allocator->calls[1].mode, 1);
    EXPECT_EQ(allocator->calls[1].goal, 0u);
    EXPECT_EQ(allocator->calls[2].mode, 1);
    EXPECT_EQ(allocator->calls[2].goal, 0u);
    EXPECT_EQ(allocator->calls[3].count, 1u);
    ASSERT_EQ(allocator->freed.size(), 2u);
    EXPECT_EQ(allocator->freed[0].first, 50u);
    EXPECT_EQ(allocator->freed[0].count, 4u);
    EXPECT_EQ(allocator->freed[1].first, 21u);
    EXPECT_EQ(allocator->freed[1].count, 1u);
}

TEST_F(BlockListTest, GrowthBelowTheFirstFreeClusterFailsAfterThreeSearches)
{
    allocator->script = { { 30, 2 }, { 30, 2 }, { 30, 2 }, { 30, 2 } };
    BlockList list(allocator, 20);
    // Every answer {30,2} lies beyond block 20 and is given back. After modes 0, 1 and 2 the
    // growth stops with ENOSPC.
    EXPECT_EQ(list.grow(0, 2), 0u);
    EXPECT_EQ(allocator->errorCode, ENOSPC);
    ASSERT_EQ(allocator->calls.size(), 3u);
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(allocator->calls[mode].mode, mode);
    EXPECT_EQ(allocator->freed.size(), 3u);
    EXPECT_EQ(list.totalBlocks, 0u);
    // All the give-backs succeeded, so the volume is not marked modified.
    EXPECT_TRUE(allocator->dirtyCalls.empty());
}

TEST_F(BlockListTest, AFailedGiveBackMarksTheVolumeModified)
{
    static const struct {
        const char* name;
        Span run;
        size_t frees;
    } cases[] = {
        { "a run wholly beyond the limit", { 30, 2 }, 1 },
        { "a run across the limit", { 19, 4 }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySupport* s = new MemorySupport(64, 512);
        ScriptedAllocator* a = new ScriptedAllocator(s);
        a->script = { c.run };
        a->failFree = true;
        BlockList list(a, 20);
        // When a give-back fails, grow keeps nothing. For {19,4}, blocks 19..20 lie within the
        // limit but are given back as well, hence two frees.
        EXPECT_EQ(list.grow(0, 4), 0u);
        EXPECT_EQ(list.totalBlocks, 0u);
        EXPECT_EQ(a->freed.size(), c.frees);
        EXPECT_EQ(a->errorCode, kDriverBadSectorWrite);
        EXPECT_TRUE(a->dirtyMarkSet);
        EXPECT_TRUE(a->keepDirty);
        a->release();
        s->release(0);
    }
}

TEST_F(BlockListTest, ShrinksFromTheEnd)
{
    BlockList list(allocator, BlockList::kNoLimit);
    list.appendRun(10, 4);
    list.appendHole(3);
    list.appendRun(30, 5);
    // Position 11 lies in the last run, which the shrink removes.
    list.setPosition(11);
    // Removing 7 from the end takes the whole run of 5 at 30, then 2 of the hole's 3, for a total
    // of 4 + 1 = 5.
    EXPECT_TRUE(list.shrink(7));
    expectRuns(list, { { 10, 4 }, { 1, 0 } }, 5);
    ASSERT_EQ(allocator->freed.size(), 1u);
    EXPECT_EQ(allocator->freed[0].first, 30u);
    EXPECT_EQ(allocator->freed[0].count, 5u);
    // The cursor moves to the new end: record index 2 at offset 0.
    EXPECT_EQ(list.cursorRun, 2u);   // moved to the new end
    EXPECT_EQ(list.cursorOffset, 0u);

    // Removing 3 takes the hole's last block and then blocks 12..13 of the run at 10.
    EXPECT_TRUE(list.shrink(3));
    expectRuns(list, { { 10, 2 } }, 2);
    EXPECT_EQ(allocator->freed[1].first, 12u);
    EXPECT_EQ(allocator->freed[1].count, 2u);

    // More than the list holds: all of it goes, and the rest is reported.
    EXPECT_FALSE(list.shrink(5));
    expectRuns(list, {}, 0);

    list.appendRun(50, 3);
    allocator->failFree = true;
    // A failed free leaves the run in the list and keeps the volume marked modified.
    EXPECT_FALSE(list.shrink(1));
    expectRuns(list, { { 50, 3 } }, 3);
    EXPECT_TRUE(allocator->keepDirty);

    BlockList fixed(nullptr, BlockList::kNoLimit);
    fixed.appendRun(1, 1);
    // Without an allocator, both shrink and grow fail.
    EXPECT_FALSE(fixed.shrink(1));
    EXPECT_EQ(fixed.grow(0, 1), 0u);
}

TEST(BlockList, CopiesKeepRunsAndCursor)
{
    // The list starts with the run {99,7}, and its last allowed block is 500.
    BlockList list(nullptr, 99, 7, 500);
    list.appendHole(2);
    list.setPosition(3);
    BlockList copy(list);
    expectRuns(copy, { { 99, 7 }, { 2, 0 } }, 9);
    EXPECT_EQ(copy.lastBlock, 500u);
    // Position 3 lies in the first run, so the copy's offset is 3.
    EXPECT_EQ(copy.cursorOffset, 3u);
}
