// GPT header check: sgdisk writes the headers of a sparse image; each
// mutation gets a freshly computed CRC so that only its own condition fails.
#include "imaging/supports/GptHeader.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "support/TestPaths.h"

namespace {

const unsigned kSectorSize = 512;
const uint64_t kDiskSectors = 65536;   // 32 MiB

std::string findSgdisk()
{
    static const char* const places[] = { "/usr/sbin/sgdisk", "/sbin/sgdisk", "/usr/bin/sgdisk" };
    for (const char* place : places)
        if (access(place, X_OK) == 0)
            return place;
    return "";
}

// One sector holding a GPT header, as read from the image.
struct Sector
{
    // Twice the sector size: fixCrc hashes headerSize bytes, and a mutation may set headerSize to
    // 513. The array is zeroed in SetUp, so every byte past the sector is zero.
    uint8_t bytes[kSectorSize * 2];    // room for a header size above the sector
    GptHeader* header() { return (GptHeader*)bytes; }

    // Stores the CRC of headerSize bytes, as a header writer does.
    void fixCrc()
    {
        // The header CRC is taken with its own field set to zero, so the field is cleared before
        // crc32 runs. Without this, the old CRC would be hashed into the new one.
        header()->headerCrc = 0;
        header()->headerCrc = (uint32_t)crc32(0L, bytes, header()->headerSize);
    }
};

// A fresh sparse disk is made for each test, and both of its headers are read as sgdisk wrote
// them. Each case then edits a copy of one of them.
class GptImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string sgdisk = findSgdisk();
        if (sgdisk.empty())
            GTEST_SKIP() << "sgdisk (gdisk) is not installed";
        std::string image = scratch_.file("disk.img");
        // truncate makes a sparse file of 65536 × 512 bytes. sgdisk -o then writes a new GPT with
        // one 8 MiB Linux partition at sector 2048. Both commands must exit with 0, or the fixture
        // stops.
        ASSERT_EQ(runCommand("truncate -s " + std::to_string(kDiskSectors * kSectorSize) + " '" + image
                             + "' && '" + sgdisk + "' -o -n 1:2048:+8M -t 1:8300 '" + image
                             + "' >/dev/null 2>&1"), 0);
        std::ifstream file(image, std::ios::binary);
        memset(&primary_, 0, sizeof(primary_));
        memset(&backup_, 0, sizeof(backup_));
        // The primary header sits in sector 1 and the backup in the last sector, 65535. Only
        // kSectorSize bytes are read into each buffer.
        file.seekg(kSectorSize);
        file.read((char*)primary_.bytes, kSectorSize);
        file.seekg((kDiskSectors - 1) * kSectorSize);
        file.read((char*)backup_.bytes, kSectorSize);
        ASSERT_TRUE(file.good());
        // The primary header points at sector 65535 as its alternate. This confirms that the
        // backup was read from where sgdisk put it.
        ASSERT_EQ(primary_.header()->alternateLba, kDiskSectors - 1);
    }

    ScratchDirectory scratch_;
    Sector primary_;
    Sector backup_;
};

} // namespace

TEST_F(GptImage, AcceptsTheHeadersSgdiskWrote)
{
    // The last argument picks the role. nullptr checks a primary header, and a primary pointer
    // checks a backup against that primary.
    EXPECT_TRUE(checkGptHeader(primary_.header(), kSectorSize, 1, nullptr));
    EXPECT_TRUE(checkGptHeader(backup_.header(), kSectorSize, kDiskSectors - 1, primary_.header()));

    // Each header only in its own place and role.
    EXPECT_FALSE(checkGptHeader(primary_.header(), kSectorSize, 2, nullptr));
    // The backup fails when it is checked as a primary. The primary fails when it is read at
    // sector 2 or checked against itself.
    EXPECT_FALSE(checkGptHeader(backup_.header(), kSectorSize, kDiskSectors - 1, nullptr));
    EXPECT_FALSE(checkGptHeader(primary_.header(), kSectorSize, 1, primary_.header()));
}

TEST_F(GptImage, PrimaryMutations)
{
    static const struct {
        const char* label;
        void (*mutate)(GptHeader*);
        bool fixCrc;
        bool valid;
    } cases[] = {
        { "CRC recomputed unchanged", [](GptHeader*) {}, true, true },
        { "one bit of the CRC", [](GptHeader* h) { h->headerCrc ^= 0x100; }, false, false },
        { "a byte covered by the CRC", [](GptHeader* h) { h->diskGuid[15] ^= 1; }, false, false },
        { "signature", [](GptHeader* h) { h->signature[7] = 'S'; }, true, false },
        { "revision 1.1", [](GptHeader* h) { h->revision = 0x00010001; }, true, false },
        { "reserved field set", [](GptHeader* h) { h->reserved = 1; }, true, false },
        { "header size 91", [](GptHeader* h) { h->headerSize = 91; }, true, false },
        { "header size 92", [](GptHeader* h) { h->headerSize = 92; }, true, true },
        { "header size 93", [](GptHeader* h) { h->headerSize = 93; }, true, true },
        { "header size of the sector", [](GptHeader* h) { h->headerSize = 512; }, true, true },
        { "header size above the sector", [](GptHeader* h) { h->headerSize = 513; }, true, false },
        { "first usable above last usable",
          [](GptHeader* h) { h->firstUsableLba = h->lastUsableLba + 1; }, true, false },
        { "first usable equal to last usable",
          [](GptHeader* h) { h->lastUsableLba = h->firstUsableLba; }, true, true },
        { "entry size 64", [](GptHeader* h) { h->entrySize = 64; }, true, false },
        { "entry array at sector 1", [](GptHeader* h) { h->entriesLba = 1; }, true, false },
        { "128 entries end at first usable", [](GptHeader* h) { h->entryCount = 128; }, true, true },
        { "129 entries pass first usable", [](GptHeader* h) { h->entryCount = 129; }, true, false },
        { "no entries", [](GptHeader* h) { h->entryCount = 0; }, true, true },
        // 2^25 entries of 128 bytes are 2^32 bytes: 0 sectors in 32 bits.
        { "2^25 entries", [](GptHeader* h) { h->entryCount = 1u << 25; }, true, false },
        { "2^25 + 4 entries", [](GptHeader* h) { h->entryCount = (1u << 25) + 4; }, true, false },
        // The largest array the program can allocate, and one entry more.
        { "0xFFFFFF entries with room for them",
          [](GptHeader* h) {
              // 0xFFFFFF entries × 128 bytes need 0x400000 sectors, rounded up. The entry array
              // then covers sectors 2 up to 0x400001, which ends right below first usable. The
              // last usable sector is moved up so that first ≤ last still holds.
              h->entryCount = 0xFFFFFF;
              h->firstUsableLba = 2 + 0x400000;
              h->lastUsableLba = h->firstUsableLba + 100;
          }, true, true },
        { "0x1000000 entries with room for them",
          [](GptHeader* h) {
              // 0x1000000 × 128 bytes fill exactly 0x400000 sectors, so the array fits as well.
              // The rejection comes from the entry count alone.
              h->entryCount = 0x1000000;
              h->firstUsableLba = 2 + 0x400000;
              h->lastUsableLba = h->firstUsableLba + 100;
          }, true, false },
        { "entry array LBA that wraps",
          [](GptHeader* h) { h->entriesLba = ~(uint64_t)0; }, true, false },
    };
    // Each case works on a copy of the primary. Most cases recompute the CRC, so that only the
    // edited condition can fail. The two CRC cases keep the stale CRC on purpose.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Sector sector = primary_;
        c.mutate(sector.header());
        if (c.fixCrc)
            sector.fixCrc();
        EXPECT_EQ(checkGptHeader(sector.header(), kSectorSize, 1, nullptr), c.valid);
    }
}

TEST_F(GptImage, BackupMutations)
{
    static const struct {
        const char* label;
        void (*mutate)(GptHeader*);
        bool valid;
    } cases[] = {
        { "CRC recomputed unchanged", [](GptHeader*) {}, true },
        { "alternate LBA 2", [](GptHeader* h) { h->alternateLba = 2; }, false },
        { "entry size 64", [](GptHeader* h) { h->entrySize = 64; }, false },
        { "header size 93, primary 92", [](GptHeader* h) { h->headerSize = 93; }, false },
        { "first usable differs", [](GptHeader* h) { h->firstUsableLba = 35; }, false },
        { "last usable differs", [](GptHeader* h) { h->lastUsableLba -= 1; }, false },
        { "disk GUID differs", [](GptHeader* h) { h->diskGuid[3] ^= 0x40; }, false },
        { "entry count differs", [](GptHeader* h) { h->entryCount = 64; }, false },
        { "entry array CRC differs", [](GptHeader* h) { h->entriesCrc ^= 1; }, false },
        { "entry array inside usable sectors",
          [](GptHeader* h) { h->entriesLba = h->lastUsableLba; }, false },
        { "entry array runs into the header",
          [](GptHeader* h) { h->entriesLba = kDiskSectors - 1 - 31; }, false },
        { "entry array ends at the header",
          [](GptHeader* h) { h->entriesLba = kDiskSectors - 1 - 32; }, true },
    };
    // Every backup case recomputes the CRC and is checked at sector 65535 against the unchanged
    // primary. The last case, entries at 65535 − 32 = 65503, fills sectors 65503 to 65534 and ends
    // right below the header. With 65535 − 31 instead, the array would overlap the header.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Sector sector = backup_;
        c.mutate(sector.header());
        sector.fixCrc();
        EXPECT_EQ(checkGptHeader(sector.header(), kSectorSize, kDiskSectors - 1, primary_.header()),
                  c.valid);
    }

    // The primary's entry size is checked too.
    Sector primary = primary_;
    // The backup is unchanged here. Only the primary it is compared with has entry size 64, and
    // the pair is rejected.
    primary.header()->entrySize = 64;
    EXPECT_FALSE(checkGptHeader(backup_.header(), kSectorSize, kDiskSectors - 1, primary.header()));
}
