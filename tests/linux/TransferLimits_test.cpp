// Transfer limits before and after start-up, sectors per transfer and the
// copy-buffer size rule.
#include "host/TransferLimits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "foundation/MemoryBudget.h"
#include "foundation/TransferSizing.h"

// The limits are program-wide and set once; every test after the first
// one of this file runs with the start-up limits.
static void ensureStartUpLimits()
{
    static bool done;
    if (!done && maxTransferBytes() != 65536)
        initIoLimits();
    done = true;
}

TEST(TransferLimits, StartUpRaisesTheLimits)
{
    if (maxTransferBytes() == 65024) {
        EXPECT_EQ(sectorsPerTransfer(512), 127u);
        EXPECT_EQ(sectorsPerTransfer(4096), 15u);
        EXPECT_EQ(sectorsPerTransfer(65024), 1u);
    }
    ensureStartUpLimits();
    EXPECT_EQ(maxTransferBytes(), 65536u);
    EXPECT_EQ(ioBufferAlignment(), 4096u);
}

TEST(TransferLimits, SectorsPerTransfer)
{
    ensureStartUpLimits();
    static const struct { uint32_t sectorSize; uint32_t sectors; } cases[] = {
        // Devices here take any length: one copy piece of sectors.
        { 512, 2048 }, { 2048, 512 }, { 4096, 256 }, { 65536, 16 }, { 0, 1 },
        { 1048576, 1 }, { 2000000, 1 },
        { 1, 2048 },    // never more than the maximum sector count
        { 520, 2016 },  // odd sizes round down
        { 32768, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectorSize);
        EXPECT_EQ(sectorsPerTransfer(c.sectorSize), c.sectors);
    }
}

TEST(TransferLimits, CopyBufferSize)
{
    ensureStartUpLimits();
    const size_t MiB = 1048576;
    static const struct { size_t wanted; size_t budget; size_t size; const char* why; } cases[] = {
        { 100000, 1u << 30, 4 * MiB, "large budget capped at 4 MiB" },
        { 100000, 50000, 131072, "budget below wanted: wanted rounded up" },
        { 100000, 200000, 262144, "budget rounded up to the unit" },
        { 65536, 65536, 65536, "budget equal to wanted is not above it" },
        { 1, 0, 65536, "no budget" },
        { 4 * MiB, 1u << 30, 4 * MiB, "4 MiB wanted still fits the cap" },
        { 5 * MiB, 1u << 30, 1u << 30, "caller needs more than the cap" },
        { 4 * MiB, 0x7FFFFFBF, 4 * MiB, "largest budget" },
        { 5 * MiB, 0x7FFFFFBF, 0x7FFF0000, "never rounded past the largest block" },
        { 0x7FFF0001, 0, 0x7FFF0001, "rounding would pass the largest block" },
        { 0x7FFEFFFF, 0, 0x7FFF0000, "rounding reaches just below it" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(roundTransferSizeForBudget(c.wanted, c.budget), c.size);
    }
}

namespace {

// A machine with the given free memory, no data-size limit and no cap of
// the address space.
class FreeMemory : public MemoryQuery
{
public:
    explicit FreeMemory(uint64_t bytes) : bytes_(bytes) {}
    bool freeMemoryBytes(uint64_t* bytes) override
    {
        *bytes = bytes_;
        return true;
    }
    bool dataLimitBytes(uint64_t*) override { return false; }
    bool addressSpaceLeftBytes(uint64_t*) override { return false; }

private:
    uint64_t bytes_;
};

}  // namespace

TEST(TransferLimits, CopyBufferSizeFromTheMemoryBudget)
{
    ensureStartUpLimits();
    static const struct { uint64_t freeBytes; size_t wanted; uint32_t divisor; size_t size; } cases[] = {
        { 1ull << 32, 100000, 8, 4194304 },
        { 400000, 100000, 8, 131072 },     // 50000 bytes fit: wanted decides
        { 800000, 65536, 4, 262144 },      // 200000 bytes fit, rounded up
        { 0, 1000, 8, 65536 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        FreeMemory memory(c.freeBytes);
        setMemoryQuery(&memory);
        EXPECT_EQ(roundTransferSize(c.wanted, c.divisor), c.size);
        setMemoryQuery(nullptr);
    }
}
