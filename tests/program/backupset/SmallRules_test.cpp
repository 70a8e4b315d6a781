// Small rules of the data actions: the deflate level, the drive lines of
// file dialogs, and the data block of files pre-created on NTFS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Allocation.h"
#include "program/actions/NtfsPattern.h"
#include "program/backupset/CompressionLevel.h"
#include "program/backupset/DriveChoiceLine.h"

TEST(CompressionLevel, OptionsWinUnlessMemoryIsShort)
{
    // A given level stands when memory is at least 1 MiB. Below that the result is 0, and the user
    // is told only when no level was given.
    static const struct {
        bool given;
        int level;
        uint64_t memory;
        int expected;
        bool tell;
    } cases[] = {
        { true, 6, 64 << 20, 6, false },
        { true, 9, (1 << 20) - 1, 0, false },   // short: 0 without a word
        { false, 0, 64 << 20, kAskCompressionLevel, false },
        { false, 0, (1 << 20) - 1, 0, true },
        { false, 0, 1 << 20, kAskCompressionLevel, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.given ? " given" : "") + " mem " +
                     std::to_string(c.memory));
        // The flag starts as the opposite of the expected value, so each case proves the function
        // wrote it.
        bool tell = !c.tell;
        EXPECT_EQ(compressionLevelRule(c.given, c.level, c.memory, &tell), c.expected);
        EXPECT_EQ(tell, c.tell);
    }
}

TEST(DriveChoiceLine, SizeEndsAtColumn29UnlessTooLong)
{
    // The path is padded with spaces so that the size ends at column 29. For example,
    // "/mnt/usb0ab" has 11 characters, then 10 spaces, then 8, giving 29. When the path leaves no
    // room, a single space separates them.
    static const struct { const char* path; const char* size; const char* line; } cases[] = {
        { "/", "1.50 MB", "/                     1.50 MB" },
        { "/mnt/usb0ab", "10.00 kB", "/mnt/usb0ab          10.00 kB" },       // 11: width 17
        { "/mnt/usbdisk", "7.00 MB", "/mnt/usbdisk          7.00 MB" },       // 12: width 16
        { "/media/user/012345678", "2.00 MB", "/media/user/012345678 2.00 MB" },     // 21: width 7
        { "/media/user/0123456789ab", "2.00 MB", "/media/user/0123456789ab 2.00 MB" },  // 24: width 4 < text
        { "/media/user/0123456789abcdef", "9 MB", "/media/user/0123456789abcdef 9 MB" },   // 28: width 1
        { "//3", "123456789012345678.00 MB", "//3         123456789012345678.00 MB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The line is allocated by formatDriveLine and belongs to the caller, who frees it.
        char* line = formatDriveLine(c.path, c.size);
        EXPECT_EQ(std::string(line), c.line);
        free(line);
    }
}

TEST(NtfsPattern, BlockSizeAndBytes)
{
    // The block is at least 4096 bytes, follows a larger given size such as 8192, and is capped at
    // 65536.
    EXPECT_EQ(ntfsPatternBytes(0), 4096u);
    EXPECT_EQ(ntfsPatternBytes(512), 4096u);
    EXPECT_EQ(ntfsPatternBytes(8192), 8192u);
    EXPECT_EQ(ntfsPatternBytes(1 << 20), 65536u);

    std::vector<uint8_t> block(65536);
    fillNtfsPattern(block.data(), block.size());
    // Byte j holds j × (j / 256 + 1) mod 256. For example, j = 300 gives 300 × 2 = 600, which is
    // 88 mod 256.
    static const struct { size_t j; uint8_t value; } cases[] = {
        { 0, 0 }, { 1, 1 }, { 255, 255 },
        { 256, 0 },      // 256 x 2
        { 257, 2 },
        { 300, 88 },     // 600 mod 256
        { 511, 254 },
        { 512, 0 },      // 512 x 3
        { 513, 3 },
        { 4095, 240 },   // 4095 x 16 = 65520
        { 65535, 0 },    // 65535 x 256
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.j);
        EXPECT_EQ(block[c.j], c.value);
    }
}
