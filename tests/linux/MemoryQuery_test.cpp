// The system's memory answers read as bytes: free memory in its units, and
// the data-size limit with its two ways of saying none.
#include "linux/MemoryQuery.h"

#include <gtest/gtest.h>

namespace {

const uint64_t GiB = 1ull << 30;

TEST(MemoryQuery, FreeMemoryReadsInItsUnit)
{
    static const struct { const char* name; uint64_t freeRam; unsigned memUnit; uint64_t bytes; } cases[] = {
        { "counted in bytes", 1 << 30, 1, GiB },
        { "counted in pages", 262144, 4096, GiB },
        { "unit 0 means bytes", 1 << 30, 0, GiB },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(freeMemoryInBytes(c.freeRam, c.memUnit), c.bytes);
    }
}

TEST(MemoryQuery, DataLimitZeroAndInfinityMeanNone)
{
    static const struct { const char* name; rlim_t current; bool limited; uint64_t bytes; } cases[] = {
        { "data limit", 512 << 20, true, 512ull << 20 },
        { "data limit 0 ignored", 0, false, 0 },
        { "no data limit", RLIM_INFINITY, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t bytes = 0;
        EXPECT_EQ(dataLimitInBytes(c.current, &bytes), c.limited);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// The running system answers: whatever the machine has, some memory is free.
TEST(MemoryQuery, SystemAnswers)
{
    MemoryQuery system;
    uint64_t bytes = 0;
    EXPECT_TRUE(system.freeMemoryBytes(&bytes));
    EXPECT_GT(bytes, 0u);
}

}  // namespace
