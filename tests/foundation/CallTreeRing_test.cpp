// The call-tree ring: entries newest first, one less than the return
// addresses, the deepest 64 of a deeper chain, foreign values marked, and
// the program's own code recording its callers.
#include "foundation/CallTreeRing.h"

#include <gtest/gtest.h>

#include "foundation/ExitFunctions.h"
#include "support/CallTreeText.h"

namespace {

bool inCode(uintptr_t address)
{
    return address >= (uintptr_t)__executable_start && address < (uintptr_t)etext;
}

// The ring as main leaves it when crash handling is installed: at its first
// slot, with main's own entry stored there and recorded as the base.
class CallTreeRingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rewind();
        mainEntry = (uintptr_t)&inCode + 8;
        callTreeEnter((const void*)(mainEntry + 1));
        initCallTreeRing();
    }
    void TearDown() override { rewind(); }

    static void rewind()
    {
        while (callTreeRingPointer != callTreeRing)
            callTreeLeave();
    }

    uintptr_t mainEntry = 0;
};

uintptr_t returnAddresses[3];
uintptr_t entries[kCallTreeSlots];

// Three functions deep, each following the convention by hand; the deepest
// takes the snapshot.
__attribute__((noinline)) size_t chain(int depth)
{
    void* back = __builtin_return_address(0);
    callTreeEnter(back);
    returnAddresses[depth - 1] = (uintptr_t)back;
    size_t count = depth == 3 ? snapshotCallTree(entries) : chain(depth + 1);
    callTreeLeave();
    asm volatile("");
    return count;
}

TEST_F(CallTreeRingTest, ThreeDeepChainGivesFourEntries)
{
    ASSERT_EQ(chain(1), 4u);
    EXPECT_EQ(entries[0], returnAddresses[2] - 1);
    EXPECT_EQ(entries[1], returnAddresses[1] - 1);
    EXPECT_EQ(entries[2], returnAddresses[0] - 1);
    EXPECT_EQ(entries[3], mainEntry);
    // Back at the top the ring holds main alone again.
    EXPECT_EQ(snapshotCallTree(entries), 1u);
}

TEST_F(CallTreeRingTest, DeepChainKeepsTheDeepestSixtyFour)
{
    // Main and 70 calls: 71 entries stored, the 64 newest kept.
    for (uintptr_t depth = 1; depth <= 70; ++depth)
        callTreeEnter((const void*)(mainEntry + 16 * depth + 1));
    ASSERT_EQ(snapshotCallTree(entries), 64u);
    for (uintptr_t i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i], mainEntry + 16 * (70 - i));
    }
    for (int depth = 1; depth <= 70; ++depth)
        callTreeLeave();
}

TEST_F(CallTreeRingTest, PointerStaysInsideTheAlignedRegion)
{
    EXPECT_EQ((uintptr_t)callTreeRing % 256, 0u);
    for (int i = 0; i < 200; ++i) {
        callTreeEnter((const void*)(uintptr_t)(i + 1));
        ASSERT_GE(callTreeRingPointer, callTreeRing);
        ASSERT_LT(callTreeRingPointer, callTreeRing + kCallTreeSlots);
    }
    for (int i = 0; i < 200; ++i)
        callTreeLeave();
    EXPECT_EQ(callTreeRingPointer, callTreeRing + 1);
}

#if UINTPTR_MAX > 0xFFFFFFFFu
TEST_F(CallTreeRingTest, ForeignValueGetsAllOnesHighBits)
{
    callTreeEnter((const void*)(fakeCaller(1) + 1));
    ASSERT_EQ(snapshotCallTree(entries), 2u);
    EXPECT_EQ(entries[0], (uintptr_t)0xFFFFFFFF00000000ull | fakeCaller(1));
    EXPECT_EQ(entries[1], mainEntry);
    callTreeLeave();
}
#else
// A slot holds the whole address: any value is kept, less one.
TEST_F(CallTreeRingTest, WholeAddressIsKept)
{
    callTreeEnter((const void*)(uintptr_t)0xF0001001u);
    ASSERT_EQ(snapshotCallTree(entries), 2u);
    EXPECT_EQ(entries[0], (uintptr_t)0xF0001000u);
    EXPECT_EQ(entries[1], mainEntry);
    callTreeLeave();
}
#endif

size_t countInExitFunction;

// The program's own functions record their callers: inside a function that
// runExitFunctions calls, its entry is on the ring, pointing into our code.
TEST_F(CallTreeRingTest, InstrumentedCodeRecordsItsCaller)
{
    registerExitFunction([] { countInExitFunction = snapshotCallTree(entries); });
    runExitFunctions();
    ASSERT_EQ(countInExitFunction, 2u);
    EXPECT_TRUE(inCode(entries[0])) << std::hex << entries[0];
    EXPECT_EQ(entries[1], mainEntry);
}

}  // namespace
