// Boot sectors of mkfs.fat images are recognised by the probe of their own
// width only; each broken rule refuses them.
#include "filesystems/fat/FatBootSector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/streams/LittleEndian.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/TestPaths.h"

namespace {

// The shared signature of the three width probes: the boot bytes, their size and the element's
// byte size, then out pointers for bytes per sector, sectors per track, heads, media, drive,
// hidden sectors and type.
typedef bool (*Probe)(const uint8_t*, uint64_t, uint64_t, uint16_t*, uint32_t*, uint32_t*,
                      uint8_t*, uint8_t*, uint32_t*, uint8_t*);

struct Image
{
    int bits;
    uint64_t sizeKiB;
    const char* options;
};

// Kept in step with the probes and types below: entry i is the image that the i-th probe must
// accept.
const Image kImages[] = {
    { 12, 1440, "" },
    { 16, 16384, "" },
    { 32, 40960, "-s 1" },
};

// Makes the image in scratch and returns its first 512 bytes. If mkfs.fat fails it returns an
// empty string, which the callers' size assertion catches.
std::string bootSectorOf(const Image& image, const ScratchDirectory& scratch)
{
    std::string path = scratch.file("fat" + std::to_string(image.bits) + ".img");
    if (!makeFatImage(path, image.bits, image.sizeKiB, image.options))
        return "";
    return readBytes(path, 0, 512);
}

// Passes null for every geometry output except type, so each probe is run with null out pointers.
bool probe(Probe p, const std::string& boot, uint64_t elementBytes, uint8_t* type = nullptr)
{
    return p((const uint8_t*)boot.data(), boot.size(), elementBytes, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, type);
}

}  // namespace

TEST(FatBootSector, EachProbeTakesOnlyItsOwnWidth)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    const Probe probes[] = { probeFat12BootSector, probeFat16BootSector, probeFat32BootSector };
    // The type each probe must report for its own width, compared as given.
    const uint8_t types[] = { 1, 14, 12 };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kImages[i].bits);
        std::string boot = bootSectorOf(kImages[i], scratch);
        ASSERT_EQ(boot.size(), 512u);
        uint64_t bytes = kImages[i].sizeKiB * 1024;
        for (int j = 0; j < 3; ++j) {
            uint8_t type = 0;
            // Only the probe of the image's own width may accept it; the other two must refuse.
            EXPECT_EQ(probe(probes[j], boot, bytes, &type), i == j) << "probe " << j;
            if (i == j) {
                EXPECT_EQ(type, types[i]);
            }
        }
        // The element must hold the total sectors.
        EXPECT_FALSE(probe(probes[i], boot, bytes - 512 * 8));
    }
}

TEST(FatBootSector, ProbeFillsTheGeometry)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string boot = bootSectorOf(kImages[2], scratch);
    ASSERT_EQ(boot.size(), 512u);
    const unsigned char* b = (const unsigned char*)boot.data();
    uint16_t bytesPerSector = 0;
    // hidden starts at 1, so reading 0 afterwards shows the probe wrote it.
    uint32_t sectorsPerTrack = 0, heads = 0, hidden = 1;
    uint8_t media = 0, drive = 0, type = 0;
    ASSERT_TRUE(probeFat32BootSector(b, 512, kImages[2].sizeKiB * 1024, &bytesPerSector,
                                     &sectorsPerTrack, &heads, &media, &drive, &hidden, &type));
    EXPECT_EQ(bytesPerSector, 512);
    EXPECT_EQ(sectorsPerTrack, readLe16(b + 24));
    EXPECT_EQ(heads, readLe16(b + 26));
    EXPECT_EQ(media, 0xF8);
    // On FAT32 the drive number sits at offset 64 of the boot sector.
    EXPECT_EQ(drive, b[64]);
    EXPECT_EQ(hidden, 0u);
}

TEST(FatBootSector, BrokenRulesAreRefused)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string fat16 = bootSectorOf(kImages[1], scratch);
    std::string fat32 = bootSectorOf(kImages[2], scratch);
    ASSERT_EQ(fat16.size(), 512u);
    ASSERT_EQ(fat32.size(), 512u);
    // {width, offset, new byte, why}
    static const struct { int bits; size_t offset; uint8_t value; const char* why; } cases[] = {
        { 16, 510, 0x00, "no 0xAA55 mark" },
        { 16, 13, 3, "sectors per cluster not a power of two" },
        { 16, 13, 0, "no sectors per cluster" },
        { 16, 14, 0, "no reserved sectors (low byte)" },
        { 16, 16, 0, "no FAT" },
        { 16, 38, 0x28, "no extended signature" },
        { 16, 17, 0, "no root entries (low byte)" },
        { 16, 22, 0, "no 16-bit FAT size (low byte)" },
        { 32, 42, 1, "version 1" },
        { 32, 44, 1, "root cluster 1" },
        { 32, 66, 0, "no extended signature at 66" },
        { 32, 17, 1, "root entries on FAT32" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // boot is a copy, so each case starts from the sound sector, and the originals stay sound
        // for the checks at the end.
        std::string boot = c.bits == 16 ? fat16 : fat32;
        unsigned char* b = (unsigned char*)&boot[0];
        // These three fields are 16 bits wide. Zeroing the high byte as well makes a new value of
        // 0 clear the whole field, not just its low byte.
        if (c.offset == 14 || c.offset == 17 || c.offset == 22)
            b[c.offset + 1] = 0;   // the whole 16-bit field
        b[c.offset] = c.value;
        // The width's plain check and its probe must both refuse the changed sector.
        bool own = c.bits == 16 ? checkFat1216BootSector(b) : checkFat32BootSector(b);
        EXPECT_FALSE(own);
        Probe p = c.bits == 16 ? probeFat16BootSector : probeFat32BootSector;
        EXPECT_FALSE(probe(p, boot, (c.bits == 16 ? kImages[1] : kImages[2]).sizeKiB * 1024));
    }
    EXPECT_TRUE(checkFat1216BootSector((const unsigned char*)fat16.data()));
    EXPECT_TRUE(checkFat32BootSector((const unsigned char*)fat32.data()));
}

TEST(FatBootSector, TotalSectorFieldsMustAgree)
{
    // A zeroed sector holding only the fields checkFatBootSectorBase needs besides the totals: 1
    // sector per cluster, 1 reserved sector, 2 FATs and the 0xAA55 mark.
    unsigned char boot[512] = {};
    boot[13] = 1;
    boot[14] = 1;
    boot[16] = 2;
    boot[510] = 0x55;
    boot[511] = 0xAA;
    // The 16-bit total is at offset 19 and the 32-bit total at offset 32. At least one must be
    // nonzero, and when both are set they must be equal, so 100/101 is refused.
    static const struct { uint16_t small; uint32_t large; bool ok; } cases[] = {
        { 0, 0, false }, { 100, 0, true }, { 0, 100, true }, { 100, 100, true }, { 100, 101, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.small) + "/" + std::to_string(c.large));
        // Both fields are rewritten in every round, so no case carries over into the next.
        writeLe16(boot + 19, c.small);
        writeLe32(boot + 32, c.large);
        EXPECT_EQ(checkFatBootSectorBase(boot), c.ok);
    }
}

TEST(FatBootSector, ClusterCountsPickTheWidth)
{
    // The bounds are the FAT limits: fewer than 4085 clusters is FAT12, fewer than 65525 is FAT16,
    // and up to 268435444 is FAT32. Anything beyond that has no width, reported as 0.
    static const struct { uint64_t count; int width; } cases[] = {
        { 1, 12 }, { 4084, 12 }, { 4085, 16 }, { 65524, 16 }, { 65525, 32 },
        { 268435444, 32 }, { 268435445, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(fatWidthOfClusterCount(c.count), c.width);
    }
    // Each result counts the clusters plus the two reserved entries. FAT12 gives (4084 + 2) × 1.5
    // = 6129, FAT16 gives (4085 + 2) × 2 = 8174, and FAT32 gives (65525 + 2) × 4 = 262108.
    EXPECT_EQ(fatBytesNeeded(kFat12, 4084), 6129u);
    EXPECT_EQ(fatBytesNeeded(kFat16, 4085), 8174u);
    EXPECT_EQ(fatBytesNeeded(kFat32, 65525), 262108u);
    // The 512-byte boot sector fits in one sector of 512 bytes or more but needs two sectors of
    // 256 bytes.
    EXPECT_EQ(fatBootSectorSectors(512), 1);
    EXPECT_EQ(fatBootSectorSectors(256), 2);
    EXPECT_EQ(fatBootSectorSectors(4096), 1);
}

TEST(FatBootSector, EndOfChainAndBadValues)
{
    // In each width, the value just below the lowest end-of-chain value is the bad-cluster mark
    // and does not end a chain. From 0xFF8, 0xFFF8 and 0x0FFFFFF8 upward, every value does.
    static const struct { FatWidth width; uint32_t value; bool end; } cases[] = {
        { kFat12, 0xFF7, false }, { kFat12, 0xFF8, true }, { kFat12, 0xFFF, true },
        { kFat16, 0xFFF7, false }, { kFat16, 0xFFF8, true }, { kFat16, 0xFFFF, true },
        { kFat32, 0x0FFFFFF7, false }, { kFat32, 0x0FFFFFF8, true }, { kFat32, 0x0FFFFFFF, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fatIsEndOfChain(c.width, c.value), c.end);
    }
    EXPECT_EQ(fatBadClusterValue(kFat12), 0xFF7u);
    EXPECT_EQ(fatBadClusterValue(kFat16), 0xFFF7u);
    EXPECT_EQ(fatBadClusterValue(kFat32), 0x0FFFFFF7u);
}
