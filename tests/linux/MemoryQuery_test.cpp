// The system's memory answers read as bytes: free memory in its units, the
// data-size limit with its two ways of saying none, and the address space a
// 32-bit process has left.
#include "linux/MemoryQuery.h"

#include <cstring>
#include <gtest/gtest.h>

#include "foundation/MemoryBudget.h"

namespace {

// 2^30 bytes, that is 1073741824.
const uint64_t GiB = 1ull << 30;

TEST(MemoryQuery, FreeMemoryReadsInItsUnit)
{
    // The expected bytes are freeRam times memUnit, for example 262144 × 4096 = 2^18 × 2^12 =
    // 2^30. The rows expect a unit of 0 to count as 1.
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
    // 512 << 20 is 536870912 bytes. A limit of 0 and RLIM_INFINITY are both expected to report no
    // limit and leave bytes at 0.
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

TEST(MemoryQuery, AddressSpaceLeftOfA32BitProcess)
{
    const uint64_t MiB = 1ull << 20;
    // The rows expect a 32-bit process to have 3 GiB less what is already mapped, capped by the
    // address-space limit. For example, a 1024 MiB limit with 100 MiB mapped gives 924 MiB, which
    // is below 3072 − 100 = 2972 MiB. Mapping more than 3 GiB gives 0, not a wrapped value.
    // Pointers of 8 bytes give no answer.
    static const struct {
        const char* name;
        unsigned pointerBytes;
        uint64_t mapped;
        rlim_t addressLimit;
        bool answers;
        uint64_t bytes;
    } cases[] = {
        { "64-bit pointers: no cap", 8, 100 * MiB, RLIM_INFINITY, false, 0 },
        { "3 GiB less what is mapped", 4, 100 * MiB, RLIM_INFINITY, true, 3 * GiB - 100 * MiB },
        { "limit 0 means none", 4, 100 * MiB, 0, true, 3 * GiB - 100 * MiB },
        { "address-space limit below", 4, 100 * MiB, (rlim_t)(1024 * MiB), true, 924 * MiB },
        { "mapped past the space", 4, 3 * GiB + 1, RLIM_INFINITY, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t bytes = 0;
        EXPECT_EQ(addressSpaceLeftInBytes(c.pointerBytes, c.mapped, c.addressLimit, &bytes), c.answers);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(MemoryQuery, MappedSpansAddUp)
{
    // The sum adds end minus start for each line: 0x08050000 − 0x08048000 = 0x8000 and 0xf7f21000
    // − 0xf7f00000 = 0x21000. A last line with no newline still counts. Empty or unparsable text
    // reports failure.
    static const struct { const char* name; const char* maps; bool read; uint64_t bytes; } cases[] = {
        { "two mappings, one with a long path",
          "08048000-08050000 r-xp 00000000 08:01 12 /usr/bin/a-program-with-a-rather-long-name\n"
          "f7f00000-f7f21000 rw-p 00000000 00:00 0 \n",
          true, 0x8000 + 0x21000 },
        { "a 64-bit address", "7ffc00000000-7ffc00001000 rw-p 00000000 00:00 0 [stack]\n", true, 0x1000 },
        { "no last line end", "00001000-00003000 r--p 00000000 00:00 0", true, 0x2000 },
        { "empty map", "", false, 0 },
        { "not a map", "hello\n", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 256-byte buffer holds the longest case, and fmemopen reads the copy as a stream.
        char text[256];
        strcpy(text, c.maps);
        FILE* maps = fmemopen(text, strlen(text) + 1, "r");
        ASSERT_NE(maps, nullptr);
        // Starting at 1 shows that the failing rows set bytes back to 0.
        uint64_t bytes = 1;
        EXPECT_EQ(sumMappedSpans(maps, &bytes), c.read);
        EXPECT_EQ(bytes, c.bytes);
        fclose(maps);
    }
}

// More memory free than a 32-bit process can map: its budget stays inside
// its address space, where a 64-bit one takes it all.
TEST(MemoryQuery, BudgetOfA32BitProcessStaysInItsAddressSpace)
{
    // Only the free-memory answer is replaced, with 16 GiB; the data limit and the address space
    // still come from MemoryQuery's own code.
    class SixteenGibibytesFree : public MemoryQuery
    {
    public:
        bool freeMemoryBytes(uint64_t* bytes) override
        {
            *bytes = 16 * GiB;
            return true;
        }
    } query;
    setMemoryQuery(&query);
    uint64_t available = availableMemory();
    uint64_t dataLimit = 16 * GiB;
    bool limited = query.dataLimitBytes(&dataLimit);
    // The global query is cleared before the checks, so a failed expectation does not leave the
    // local object installed.
    setMemoryQuery(nullptr);
    if (sizeof(void*) == 4) {
        EXPECT_GT(available, 0u);
        EXPECT_LT(available, 3 * GiB);
    } else {
        // On 64 bits the expected budget is the smaller of the data limit (when there is one) and
        // 16 GiB, then capped by memoryLimit, minus memoryTaken, and never below 0.
        uint64_t expected = limited && dataLimit < 16 * GiB ? dataLimit : 16 * GiB;
        expected = memoryLimit < expected ? memoryLimit : expected;
        EXPECT_EQ(available, expected > memoryTaken ? expected - memoryTaken : 0);
    }
}

// The running system answers: whatever the machine has, some memory is free.
TEST(MemoryQuery, SystemAnswers)
{
    MemoryQuery system;
    uint64_t bytes = 0;
    EXPECT_TRUE(system.freeMemoryBytes(&bytes));
    EXPECT_GT(bytes, 0u);
    uint64_t left = 0;
    // Only a process with 4-byte pointers is expected to answer.
    EXPECT_EQ(system.addressSpaceLeftBytes(&left), sizeof(void*) == 4);
    if (sizeof(void*) == 4) {
        EXPECT_GT(left, 0u);
        EXPECT_LT(left, 3 * GiB);
    }
}

}  // namespace
