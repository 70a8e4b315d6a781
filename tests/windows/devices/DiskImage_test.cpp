// A whole disk through the common code on Windows: an MBR disk made by
// sfdisk with a FAT partition at 1 MiB (made by mkfs.fat on the Linux side,
// see disk_fixture.sh) stands as physical drive 0 and its partition as E:.
// The test reads the partition through the support, writes a new FAT
// filesystem through it, and the fixture's judge compares and checks it.
#include "imaging/supports/HostDisks.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/DiskLists.h"
#include "host/TransferLimits.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/SupportBlocManager.h"
#include "windows/support/DiskAnswers.h"
#include "windows/support/FakeDeviceCalls.h"

namespace {

const uint64_t kFirst = 2048;
const uint64_t kCount = 16384;

std::string fileBytes(const std::string& path, uint64_t offset, size_t length)
{
    std::string bytes(length, '\0');
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::string();
    bool read = fseeko64(file, (off64_t)offset, SEEK_SET) == 0 && fread(&bytes[0], 1, length, file) == length;
    fclose(file);
    return read ? bytes : std::string();
}

}  // namespace

TEST(DiskImage, PartitionOfAnSfdiskDiskIsReadAndWrittenThroughItsLetter)
{
    const char* fixture = getenv("TARVELKIT_DISK_FIXTURE");
    if (fixture == nullptr)
        GTEST_SKIP() << "run with the disk fixture of the build only";
    std::string disk = std::string(fixture) + "\\disk.img";
    std::string fresh = std::string(fixture) + "\\fresh.img";
    initIoLimits();
    initDiskLists();
    FakeDeviceCalls fake;
    fake.mapDevice("\\\\.\\PHYSICALDRIVE0", disk);
    fake.answerControl({ "\\\\.\\PHYSICALDRIVE0", IOCTL_DISK_GET_DRIVE_GEOMETRY,
                         answerBytes(diskGeometry(2, 255, 63, 512)), 0 });
    fake.answerControl({ "\\\\.\\PHYSICALDRIVE0", IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                         geometryExAnswer(diskGeometry(2, 255, 63, 512), 16 << 20, DISK_DETECTION_INFO()), 0 });
    fake.mapDosDevice("E:", "\\Device\\Harddisk0\\Partition1");
    fake.mapDevice("\\\\.\\E:", disk);
    fake.answerControl({ "\\\\.\\E:", IOCTL_DISK_GET_PARTITION_INFO_EX,
                         partitionExAnswer(kFirst * 512, kCount * 512), 0 });

    Disque* whole = openDiskByIndex(0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getSectorCount(), 32768u);
    Disque::T_PartitionList partitions = whole->readPartitionTable(nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_EQ(partitions.getSize(), 1u);
    Partition* partition = partitions[0];
    EXPECT_EQ(partition->getFirstSector(), kFirst);
    EXPECT_EQ(partition->getSectorCount(), kCount);
    EXPECT_STREQ(partition->hostDeviceName(), "E:");

    // Its sectors through the support are the image's.
    std::string expected = fileBytes(disk, kFirst * 512, kCount * 512);
    ASSERT_EQ(expected.size(), kCount * 512);
    std::string read(kCount * 512, '\0');
    for (uint64_t sector = 0; sector < kCount; sector += 64)
        ASSERT_TRUE(partition->readSectors(sector, 64, &read[sector * 512], nullptr)) << sector;
    EXPECT_TRUE(read == expected);

    // A new filesystem written through the open partition, whose letter is
    // locked meanwhile and dismounted and unlocked at the close.
    std::string filesystem = fileBytes(fresh, 0, kCount * 512);
    ASSERT_EQ(filesystem.size(), kCount * 512);
    ASSERT_EQ(partition->ensureOpen(), nullptr);
    EXPECT_EQ(fake.lines("control \\\\.\\E: 90018").size(), 1u);
    for (uint64_t sector = 0; sector < kCount; sector += 64)
        ASSERT_TRUE(partition->writeSectors(sector, 64, &filesystem[sector * 512], nullptr)) << sector;
    partition->releaseOrClose();
    EXPECT_EQ(fake.lines("control \\\\.\\E: 90020").size(), 1u);
    EXPECT_EQ(fake.lines("control \\\\.\\E: 9001C").size(), 1u);
    releasePartitions(&partitions);
    whole->release(0);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
    initDiskLists();

    // Nothing outside the partition moved.
    EXPECT_EQ(fileBytes(disk, 0, 512).substr(510), std::string("\x55\xAA", 2));
    FILE* written = fopen((std::string(fixture) + "\\written").c_str(), "wb");
    ASSERT_NE(written, nullptr);
    fclose(written);
}
