// Transfer limits of the Windows builds: the start-up values by family and
// their growth to what a device needs.
#include "windows/devices/TransferLimits.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

#include "support/TestPaths.h"

TEST(TransferLimits, StartUpGivesTheFamilyLimits)
{
    if (transferBuffer() == nullptr) {
        EXPECT_EQ(maxTransferBytes(), 65024u);
        EXPECT_EQ(sectorsPerTransfer(512), 127u);
        initIoLimits();
    }
    // Wine runs as the NT family unless a test copy asks otherwise.
    EXPECT_EQ(maxTransferBytes(), 65536u);
    EXPECT_EQ(ioBufferAlignment(), 4096u);
    static const struct { uint32_t sectorSize; uint32_t sectors; } cases[] = {
        { 512, 128 }, { 4096, 16 }, { 0, 1 }, { 65536, 1 }, { 1, 128 }, { 3000, 21 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectorSize);
        EXPECT_EQ(sectorsPerTransfer(c.sectorSize), c.sectors);
    }
    ASSERT_NE(transferBuffer(), nullptr);
    EXPECT_EQ((uintptr_t)transferBuffer() % 4096, 0u);
}

// The limits only grow, so each case runs in a process of its own. A file
// answers no alignment query: the sector size alone counts.
static void alignFor(uint32_t sectorSize, uint32_t alignment, uint32_t transferBytes)
{
    initIoLimits();
    ScratchDirectory scratch;
    std::string path = scratch.file("device.bin");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    deviceAlignment(file, sectorSize);
    CloseHandle(file);
    bool ok = ioBufferAlignment() == alignment && maxTransferBytes() == transferBytes
        && transferBuffer() != nullptr && (uintptr_t)transferBuffer() % alignment == 0;
    fprintf(stderr, "alignment %u transfer %u\n", ioBufferAlignment(), maxTransferBytes());
    exit(ok ? 0 : 1);
}

TEST(TransferLimits, DevicesRaiseTheAlignmentToAPowerOfTwo)
{
    static const struct { uint32_t sectorSize; uint32_t alignment; uint32_t transferBytes; } cases[] = {
        { 512, 4096, 65536 },
        { 4096, 4096, 65536 },      // already the alignment: nothing rebuilt
        { 3000, 4096, 65536 },      // rounded up to 4096
        { 8192, 8192, 65536 },
        { 131072, 131072, 131072 },  // above the transfer unit: both grow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectorSize);
        EXPECT_EXIT(alignFor(c.sectorSize, c.alignment, c.transferBytes), testing::ExitedWithCode(0), "");
    }
}
