// The memory budget over a stand-in for the system's memory queries.
#include "foundation/MemoryBudget.h"

#include <gtest/gtest.h>

namespace {

const uint64_t MiB = 1ull << 20;
const uint64_t GiB = 1ull << 30;

// Each query writes its value even when it returns false, so the budget must use the flag and not
// the number.
class FakeMemoryQuery : public MemoryQuery
{
public:
    bool freeMemoryBytes(uint64_t* bytes) override
    {
        *bytes = freeBytes;
        return infoAnswers;
    }
    bool dataLimitBytes(uint64_t* bytes) override
    {
        *bytes = dataLimit;
        return limitAnswers;
    }
    bool addressSpaceLeftBytes(uint64_t* bytes) override
    {
        *bytes = spaceLeft;
        return spaceAnswers;
    }

    // The defaults give 1 GiB free memory, no data limit, and no address-space answer.
    bool infoAnswers = true;
    uint64_t freeBytes = GiB;
    bool limitAnswers = false;   // no limit
    uint64_t dataLimit = 0;
    bool spaceAnswers = false;   // a 64-bit process
    uint64_t spaceLeft = 0;
};

class MemoryBudgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake is installed first, then anything already taken is released and the configured
        // limit is set to the largest value, which means no limit.
        setMemoryQuery(&fake);
        releaseMemory(memoryTaken);
        setMemoryLimit((uint64_t)-1);
    }
    void TearDown() override
    {
        // A null query puts back the system's own answers.
        setMemoryQuery(nullptr);
        releaseMemory(memoryTaken);
        setMemoryLimit((uint64_t)-1);
    }

    FakeMemoryQuery fake;
};

TEST_F(MemoryBudgetTest, AvailableMemoryTakesEveryLimit)
{
    static const struct {
        const char* name;
        bool infoAnswers;
        uint64_t freeBytes;
        bool limitAnswers;
        uint64_t dataLimit;
        uint64_t configured;
        uint64_t taken;
        uint64_t expected;
    } cases[] = {
        { "free memory alone", true, GiB, false, 0, (uint64_t)-1, 0, GiB },
        { "data limit", true, GiB, true, 512 * MiB, (uint64_t)-1, 0, 512 * MiB },
        { "data limit above free memory", true, GiB, true, 2 * GiB, (uint64_t)-1, 0, GiB },
        { "unreadable data limit", true, GiB, false, 1, (uint64_t)-1, 0, GiB },
        { "configured limit less taken", true, GiB, false, 0, 100 * MiB, 10 * MiB, 90 * MiB },
        { "all taken", true, GiB, false, 0, (uint64_t)-1, 2 * GiB, 0 },
        { "no system answer", false, GiB, true, 512 * MiB, 100 * MiB, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.infoAnswers = c.infoAnswers;
        fake.freeBytes = c.freeBytes;
        fake.limitAnswers = c.limitAnswers;
        fake.dataLimit = c.dataLimit;
        setMemoryLimit(c.configured);
        releaseMemory(memoryTaken);
        reserveMemory(c.taken);
        EXPECT_EQ(availableMemory(), c.expected);
    }
}

// A 32-bit process on a machine with more free memory than it can map is
// promised no more than its address space still holds.
TEST_F(MemoryBudgetTest, AddressSpaceLeftCapsTheBudget)
{
    static const struct {
        const char* name;
        uint64_t freeBytes;
        bool spaceAnswers;
        uint64_t spaceLeft;
        uint64_t configured;
        uint64_t taken;
        uint64_t expected;
    } cases[] = {
        { "16 GiB free, 3 GiB left", 16 * GiB, true, 3 * GiB, (uint64_t)-1, 0, 3 * GiB },
        { "less free than left", GiB, true, 3 * GiB, (uint64_t)-1, 0, GiB },
        { "no answer: no cap", 16 * GiB, false, 3 * GiB, (uint64_t)-1, 0, 16 * GiB },
        { "nothing left", 16 * GiB, true, 0, (uint64_t)-1, 0, 0 },
        { "configured limit below", 16 * GiB, true, 3 * GiB, 100 * MiB, 0, 100 * MiB },
        { "taken counted once more", 16 * GiB, true, 2 * GiB, (uint64_t)-1, 512 * MiB, 1536 * MiB },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.freeBytes = c.freeBytes;
        fake.spaceAnswers = c.spaceAnswers;
        fake.spaceLeft = c.spaceLeft;
        setMemoryLimit(c.configured);
        releaseMemory(memoryTaken);
        reserveMemory(c.taken);
        EXPECT_EQ(availableMemory(), c.expected);
    }
    fake.freeBytes = 16 * GiB;
    fake.spaceAnswers = true;
    fake.spaceLeft = 3 * GiB;
    setMemoryLimit((uint64_t)-1);
    releaseMemory(memoryTaken);
    // 3 GiB of address space left, divided into eight-byte items, gives 402653184.
    EXPECT_EQ(countItemsThatFit(8), 402653184);
}

TEST_F(MemoryBudgetTest, ReserveAndRelease)
{
    // 1 GiB free less 256 MiB taken leaves 768 MiB.
    reserveMemory(256 * MiB);
    EXPECT_EQ(availableMemory(), 768 * MiB);
    releaseMemory(100 * MiB);
    EXPECT_EQ(memoryTaken, 156 * MiB);
    // Releasing more than is taken does not wrap around below zero.
    releaseMemory(GiB);   // more than taken: stops at 0
    EXPECT_EQ(memoryTaken, 0u);
    EXPECT_EQ(availableMemory(), GiB);
}

TEST_F(MemoryBudgetTest, NegativeLimitMeansNone)
{
    setMemoryLimit(100 * MiB);
    EXPECT_EQ(availableMemory(), 100 * MiB);
    // A limit with the top bit set is stored as 2^63 - 1 and acts as no limit, so the 1 GiB of
    // free memory decides.
    setMemoryLimit(0x8000000000000000ull);
    EXPECT_EQ(memoryLimit, 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(availableMemory(), GiB);
}

TEST_F(MemoryBudgetTest, CountItemsThatFit)
{
    fake.freeBytes = 4 * GiB;
    // With one-byte items the count stays below 2^31 instead of reaching 4 Gi, while 4 GiB divided
    // into eight-byte items gives 536870912.
    EXPECT_EQ(countItemsThatFit(1), 2147483583);
    EXPECT_EQ(countItemsThatFit(8), 536870912);
    fake.freeBytes = 1000;
    // 1000 bytes in three-byte items rounds down to 333.
    EXPECT_EQ(countItemsThatFit(3), 333);
    reserveMemory(1000);
    // Once all 1000 bytes are reserved, no item fits.
    EXPECT_EQ(countItemsThatFit(3), 0);
}

// The system's own answers: whatever the machine has, the budget holds.
TEST(MemoryBudget, SystemQueriesAnswer)
{
    // With the system queries back, only a positive result can be checked.
    setMemoryQuery(nullptr);
    EXPECT_GT(availableMemory(), 0u);
}

}  // namespace
