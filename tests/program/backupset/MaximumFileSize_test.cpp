// Sizes of the files of a set being written: presets, the unit of the
// question, and the fitting of a wanted size to the free space.
#include "program/backupset/MaximumFileSize.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Byte units for the cases below; maximumSizeUnit returns one of these two values.
const uint64_t KiB = 1024;
const uint64_t MiB = 1024 * 1024;
}

TEST(MaximumFileSize, PresetsUpToTheLargestThatFits)
{
    // Each case pairs free bytes with the number of presets maximumSizePresetCount offers. The
    // count rises as free space reaches each preset's size: 640 MiB reaches the first preset, 2047
    // MiB reaches the fifth, and no larger amount gives more than five. Below 640 MiB none are
    // offered.
    static const struct { uint64_t freeBytes; size_t count; } cases[] = {
        { 5 * MiB, 0 },                 // below 10 MiB: none
        { 10 * MiB - 1, 0 },
        { 10 * MiB, 0 },                // offered, but none fits
        { 640 * MiB - 1, 0 },
        { 640 * MiB, 1 },
        { 1000 * MiB, 2 },
        { 1790 * MiB, 4 },
        { 2047 * MiB, 5 },
        { 100000 * MiB, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        EXPECT_EQ(maximumSizePresetCount(c.freeBytes), c.count);
    }
    // 2146435072 is 2047 × 1048576, so the fifth preset is exactly 2047 MiB. That is why 2047 MiB
    // of free space already counts five.
    EXPECT_EQ(maximumSizePresetBytes(4), 2146435072u);
    EXPECT_STREQ(maximumSizePresetText(0), "CD 74 Min - 650 MB (set size: 640 MB)");
    EXPECT_EQ(maximumSizePresetBytes(0), 640 * MiB);
}

TEST(MaximumFileSize, UnitAndDefaultOfTheQuestion)
{
    // Below 10 MiB of free space the question asks in KiB; from 10 MiB on it asks in MiB.
    EXPECT_EQ(maximumSizeUnit(5 * MiB), 1024u);
    EXPECT_EQ(maximumSizeUnit(10 * MiB), MiB);

    // The default is free bytes divided by the unit, rounded down and capped at the given maximum,
    // and it fails when not even one unit fits. For example, 4 MiB + 5 in MiB gives 4, 690 MiB
    // capped at 100 gives 100, and 3 MiB in KiB gives 3072.
    uint64_t units = 0;
    EXPECT_FALSE(maximumSizeDefault(1000, 1024, 5000, &units));   // below one unit
    ASSERT_TRUE(maximumSizeDefault(4 * MiB + 5, MiB, 2047, &units));
    EXPECT_EQ(units, 4u);
    ASSERT_TRUE(maximumSizeDefault(690 * MiB, MiB, 100, &units));   // capped
    EXPECT_EQ(units, 100u);
    ASSERT_TRUE(maximumSizeDefault(3 * MiB, KiB, 5119, &units));
    EXPECT_EQ(units, 3072u);
}

TEST(MaximumFileSize, UsableFreeSpaceIs32Bits)
{
    // Free space that is read is capped at 2147483647. When it is not read, that cap itself is
    // returned whatever the drive holds.
    EXPECT_EQ(usableFreeSpace(true, 5 * MiB), 5 * MiB);
    EXPECT_EQ(usableFreeSpace(true, 100000 * MiB), 2147483647u);
    EXPECT_EQ(usableFreeSpace(false, 5 * MiB), 2147483647u);   // -ncs: not read
    // The space needed steps from 2 MiB to 3 MiB between MiB − 104 and MiB − 103 remaining bytes.
    EXPECT_EQ(spaceNeededForRest(0), 2 * MiB);
    EXPECT_EQ(spaceNeededForRest(MiB - 104), 2 * MiB);
    EXPECT_EQ(spaceNeededForRest(MiB - 103), 3 * MiB);
}

TEST(MaximumFileSize, FitsTheWantedSizeToTheFreeSpace)
{
    // With no wanted size (−1), the result is the free space rounded down to KiB below 10 MiB and
    // to MiB above it. For example, 5 MiB + 700 gives 5 MiB. A wanted size larger than the free
    // space gives 0, except on a later file of a sector source whose remaining data fits. In that
    // case 100 MiB + 7 free gives 100 MiB.
    static const struct {
        const char* what;
        int64_t wanted;
        uint64_t freeSpace;
        bool sector;
        uint64_t remaining;
        uint32_t number;
        uint32_t expected;
    } cases[] = {
        { "not given, small drive: KiB", -1, 5 * MiB + 700, true, 0, 0, (uint32_t)(5 * MiB) },
        { "not given, just below 10 MiB", -1, 10 * MiB - 1, true, 0, 0, (uint32_t)(10 * MiB - KiB) },
        { "not given, large drive: MiB", -1, 700 * MiB + 5, true, 0, 0, (uint32_t)(700 * MiB) },
        { "not given, huge drive", -1, 2147483647, true, 0, 3, (uint32_t)(2047 * MiB) },
        { "fits", (int64_t)(4 * MiB), 100 * MiB, true, 0, 0, (uint32_t)(4 * MiB) },
        { "too big, first file", (int64_t)(640 * MiB), 100 * MiB, true, 10 * MiB, 0, 0 },
        { "too big, byte source", (int64_t)(640 * MiB), 100 * MiB, false, 10 * MiB, 2, 0 },
        { "too big, rest fits", (int64_t)(640 * MiB), 100 * MiB + 7, true, 10 * MiB, 2, (uint32_t)(100 * MiB) },
        { "too big, rest too", (int64_t)(640 * MiB), 100 * MiB, true, 99 * MiB, 2, 0 },
        { "no space at all", -1, 500, true, 0, 0, 0 },
        { "nothing left", -1, 0, true, 0, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitMaximumFileSize(c.wanted, c.freeSpace, c.sector, c.remaining, c.number),
                  c.expected);
    }
}

TEST(MaximumFileSize, MediumPromptSkipRules)
{
    // A later file skips the prompt when a size is given, verification is on, and there is either
    // more room than wanted or the rest fits. Free space equal to the wanted 4 MiB still asks.
    static const struct {
        const char* what;
        uint32_t number;
        bool askFirst;
        bool verify;
        int64_t wanted;
        uint64_t freeBytes;
        uint64_t remaining;
        bool skipped;
    } cases[] = {
        { "first, asked", 0, true, true, (int64_t)MiB, 100 * MiB, 0, false },
        { "first, not asked", 0, false, true, (int64_t)MiB, 0, 0, true },
        { "later, room", 1, true, true, (int64_t)(4 * MiB), 100 * MiB, 500 * MiB, true },
        { "later, rest smaller", 1, true, true, (int64_t)(640 * MiB), 10 * MiB, 5 * MiB, true },
        { "later, no room", 1, true, true, (int64_t)(4 * MiB), 4 * MiB, 500 * MiB, false },
        { "later, no size", 1, true, true, -1, 100 * MiB, 0, false },
        { "later, not verified", 1, true, false, (int64_t)MiB, 100 * MiB, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(skipMediumPrompt(c.number, c.askFirst, c.verify, c.wanted, c.freeBytes, c.remaining),
                  c.skipped);
    }
}
