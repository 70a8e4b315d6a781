// A file time through the FAT driver with the program's local-time offset
// at one hour: it reads back unchanged, and the entry's FAT words are the
// local wall time, as the system itself splits it (the same words in every
// build).
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>

#include "filesystems/fat/FAT16_Driver.h"
#include "foundation/Clock.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_File.h"
#include "support/LocalOffset.h"
#include "support/MemorySupport.h"
#include "DriveFixture.h"

namespace {

uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

// The DOS words of seconds since 1970, split by the system.
void systemWords(uint64_t seconds, uint16_t* date, uint16_t* time)
{
    ULARGE_INTEGER ticks;
    ticks.QuadPart = (seconds + 11644473600ull) * 10000000ull;
    FILETIME file = { ticks.LowPart, ticks.HighPart };
    SYSTEMTIME split;
    ASSERT_TRUE(FileTimeToSystemTime(&file, &split));
    *date = (uint16_t)((split.wYear - 1980) << 9 | split.wMonth << 5 | split.wDay);
    *time = (uint16_t)(split.wHour << 11 | split.wMinute << 5 | split.wSecond / 2);
}

// The fixture's image, held in memory and written there.
class FatTimes : public DriveFixtureTest
{
};

}  // namespace

TEST_F(FatTimes, AFileTimeComesBackAndItsWordsAreTheLocalWallTime)
{
    MemorySupport* support = imageInMemory("fat.img");
    ASSERT_NE(support, nullptr);
    ASSERT_EQ(support->ensureOpen(), nullptr);
    bool failed = true;
    FAT16_Driver* fat = new FAT16_Driver(support, &failed, false, true);
    ASSERT_FALSE(failed);

    LocalOffset offset(3600);
    uint64_t before = currentTime() & ~(uint64_t)1;
    IO_File* file = fat->openFile("/TIMED.TXT", 4, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("timed\n", 6), 6u);
    EXPECT_TRUE(fat->closeFile(&file));
    uint64_t after = currentTime();
    EXPECT_TRUE(fat->flush());

    IO_Dir* root = fat->openDirectory("/");
    ASSERT_NE(root, nullptr);
    IO_DirEntry* entry = root->findEntry("TIMED.TXT");
    ASSERT_NE(entry, nullptr);
    uint64_t written = entry->modificationTime;
    delete entry;
    EXPECT_TRUE(fat->closeDirectory(&root));
    EXPECT_LE(before, written);
    EXPECT_LE(written, after);

    // The entry's words, found in the root directory of the image.
    const unsigned char* boot = support->sectorData(0);
    uint64_t rootSector = le16(boot + 14) + (uint64_t)boot[16] * le16(boot + 22);
    uint64_t rootSectors = (le16(boot + 17) * 32u + 511) / 512;
    const unsigned char* slot = nullptr;
    for (uint64_t s = 0; s < rootSectors && slot == nullptr; ++s)
        for (int at = 0; at < 512; at += 32)
            if (memcmp(support->sectorData(rootSector + s) + at, "TIMED   TXT", 11) == 0)
                slot = support->sectorData(rootSector + s) + at;
    ASSERT_NE(slot, nullptr);
    uint16_t date = 0;
    uint16_t time = 0;
    systemWords(written + 3600, &date, &time);
    EXPECT_EQ(le16(slot + 22), time);
    EXPECT_EQ(le16(slot + 24), date);

    DriverManager::release(fat);
    support->releaseOrClose();
    support->release(0);
}
