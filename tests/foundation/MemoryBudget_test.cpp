// The memory budget over a stand-in for the system's memory queries.
#include "foundation/MemoryBudget.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace {

const uint64_t MiB = 1ull << 20;
const uint64_t GiB = 1ull << 30;

class FakeMemoryQuery : public MemoryQuery
{
public:
    int querySystemInfo(struct sysinfo* info) override
    {
        if (!infoAnswers) {
            errno = ENOSYS;
            return -1;
        }
        *info = {};
        info->freeram = freeRam;
        info->mem_unit = memUnit;
        return 0;
    }
    int queryDataLimit(struct rlimit* limit) override
    {
        if (!limitAnswers)
            return -1;
        limit->rlim_cur = dataLimit;
        limit->rlim_max = RLIM_INFINITY;
        return 0;
    }

    bool infoAnswers = true;
    unsigned long freeRam = 1 << 30;
    unsigned memUnit = 1;
    bool limitAnswers = true;
    rlim_t dataLimit = RLIM_INFINITY;
};

class MemoryBudgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setMemoryQuery(&fake);
        releaseMemory(memoryTaken);
        setMemoryLimit((uint64_t)-1);
    }
    void TearDown() override
    {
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
        unsigned long freeRam;
        unsigned memUnit;
        bool limitAnswers;
        rlim_t dataLimit;
        uint64_t configured;
        uint64_t taken;
        uint64_t expected;
    } cases[] = {
        { "free memory alone", true, 1 << 30, 1, true, RLIM_INFINITY, (uint64_t)-1, 0, GiB },
        { "counted in pages", true, 262144, 4096, true, RLIM_INFINITY, (uint64_t)-1, 0, GiB },
        { "unit 0 means bytes", true, 1 << 30, 0, true, RLIM_INFINITY, (uint64_t)-1, 0, GiB },
        { "data limit", true, 1 << 30, 1, true, 512 << 20, (uint64_t)-1, 0, 512 * MiB },
        { "data limit 0 ignored", true, 1 << 30, 1, true, 0, (uint64_t)-1, 0, GiB },
        { "data limit above free memory", true, 1 << 30, 1, true, 2u << 30, (uint64_t)-1, 0, GiB },
        { "unreadable data limit", true, 1 << 30, 1, false, 1, (uint64_t)-1, 0, GiB },
        { "configured limit less taken", true, 1 << 30, 1, true, RLIM_INFINITY, 100 * MiB,
          10 * MiB, 90 * MiB },
        { "all taken", true, 1 << 30, 1, true, RLIM_INFINITY, (uint64_t)-1, 2 * GiB, 0 },
        { "no system answer", false, 1 << 30, 1, true, 512 << 20, 100 * MiB, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.infoAnswers = c.infoAnswers;
        fake.freeRam = c.freeRam;
        fake.memUnit = c.memUnit;
        fake.limitAnswers = c.limitAnswers;
        fake.dataLimit = c.dataLimit;
        setMemoryLimit(c.configured);
        releaseMemory(memoryTaken);
        reserveMemory(c.taken);
        EXPECT_EQ(availableMemory(), c.expected);
    }
}

TEST_F(MemoryBudgetTest, ReserveAndRelease)
{
    reserveMemory(256 * MiB);
    EXPECT_EQ(availableMemory(), 768 * MiB);
    releaseMemory(100 * MiB);
    EXPECT_EQ(memoryTaken, 156 * MiB);
    releaseMemory(GiB);   // more than taken: stops at 0
    EXPECT_EQ(memoryTaken, 0u);
    EXPECT_EQ(availableMemory(), GiB);
}

TEST_F(MemoryBudgetTest, NegativeLimitMeansNone)
{
    setMemoryLimit(100 * MiB);
    EXPECT_EQ(availableMemory(), 100 * MiB);
    setMemoryLimit(0x8000000000000000ull);
    EXPECT_EQ(memoryLimit, 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(availableMemory(), GiB);
}

TEST_F(MemoryBudgetTest, CountItemsThatFit)
{
    fake.freeRam = 1048576;   // 4 GiB in pages
    fake.memUnit = 4096;
    EXPECT_EQ(countItemsThatFit(1), 2147483583);
    EXPECT_EQ(countItemsThatFit(8), 536870912);
    fake.freeRam = 1000;
    fake.memUnit = 1;
    EXPECT_EQ(countItemsThatFit(3), 333);
    reserveMemory(1000);
    EXPECT_EQ(countItemsThatFit(3), 0);
}

// The system's own answers: whatever the machine has, the budget holds.
TEST(MemoryBudget, SystemQueriesAnswer)
{
    setMemoryQuery(nullptr);
    EXPECT_GT(availableMemory(), 0u);
}

}  // namespace
