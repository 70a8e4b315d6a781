// The Windows names of a disk's partitions: drive letters, volumes and
// partition devices matched to the partitions by their extent, and the
// locks they take when the disk or a partition opens. The disk is a file
// with a partition table; what the system says of each device comes from
// the fake.
#include "imaging/supports/Disque.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildPrograms.h"
#include "host/DiskLists.h"
#include "host/TransferLimits.h"
#include "imaging/supports/HostDisks.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Partition.h"
#include "support/TestPaths.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/support/DiskAnswers.h"
#include "windows/support/FakeDeviceCalls.h"

namespace {

const char kDrive0[] = "\\\\.\\PHYSICALDRIVE0";
const std::string kGlobalRoot = "\\\\?\\GLOBALROOT\\Device\\Harddisk0\\Partition";

// One entry of a partition table: type, first sector (from the table's own
// sector for a logical one), count; CHS fields at their LBA-only values.
void putEntry(unsigned char* sector, int index, unsigned char type, uint32_t first, uint32_t count)
{
    unsigned char* entry = sector + 446 + 16 * index;
    const unsigned char chs[3] = { 0xFE, 0xFF, 0xFF };
    memcpy(entry + 1, chs, 3);
    entry[4] = type;
    memcpy(entry + 5, chs, 3);
    memcpy(entry + 8, &first, 4);
    memcpy(entry + 12, &count, 4);
    sector[510] = 0x55;
    sector[511] = 0xAA;
}

// 16384 sectors: two FAT partitions, then an extended one holding one
// logical partition.
bool writeTable(const std::string& path)
{
    unsigned char mbr[512] = {};
    putEntry(mbr, 0, 0x0C, 2048, 4096);
    putEntry(mbr, 1, 0x0C, 6144, 4096);
    putEntry(mbr, 2, 0x0F, 10240, 4096);
    unsigned char ebr[512] = {};
    putEntry(ebr, 0, 0x0C, 2048, 2048);
    FILE* file = fopen(path.c_str(), "r+b");
    if (file == nullptr)
        return false;
    bool written = fwrite(mbr, 1, 512, file) == 512 && fseek(file, 10240L * 512, SEEK_SET) == 0 &&
                   fwrite(ebr, 1, 512, file) == 512;
    return fclose(file) == 0 && written;
}

std::vector<std::string> namesOf(const Support_Bloc* support)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < support->getNames().getSize(); ++i) {
        names.push_back(support->getNames()[i]);
        EXPECT_TRUE(support->isOwnName(i)) << names.back();
    }
    return names;
}

class PartitionNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The transfer buffer that unaligned sector transfers pass through.
        initIoLimits();
        initDiskLists();
        image = scratch.file("disk0.img");
        ASSERT_TRUE(makeSizedFile(image, 16384 * 512));
        ASSERT_TRUE(writeTable(image));
        fake.mapDevice(kDrive0, image);
        fake.answerControl({ kDrive0, IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(diskGeometry(32, 16, 32, 512)),
                             0 });
        // E: is partition 1; F: a volume of another disk.
        fake.mapDosDevice("E:", "\\Device\\Harddisk0\\Partition1");
        device("\\\\.\\E:", 2048, 4096, 0);
        fake.mapDosDevice("F:", "\\Device\\HarddiskVolume7");
        device("\\\\.\\F:", 2048, 4096, 1);
        // Partition 1's volume (mounted as E:) and partition 2's, unmounted.
        fake.addVolume("\\\\?\\Volume{e}\\", { "E:\\" });
        device("\\\\?\\Volume{e}", 2048, 4096, 0);
        fake.addVolume("\\\\?\\Volume{b}\\", {});
        device("\\\\?\\Volume{b}", 6144, 4096, 0);
        // Every partition device, and one whose offset is no whole sector.
        device(kGlobalRoot + "1", 2048, 4096, 0);
        device(kGlobalRoot + "2", 6144, 4096, 0);
        device(kGlobalRoot + "3", 10240, 4096, 0);
        mapDevice(kGlobalRoot + "4", 0);
        fake.answerControl({ kGlobalRoot + "4", IOCTL_DISK_GET_PARTITION_INFO_EX,
                             partitionExAnswer(12288 * 512 + 100, 2048 * 512), 0 });
    }
    void TearDown() override
    {
        // Every support the test made is gone with its last use.
        EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
        initDiskLists();
    }

    void mapDevice(const std::string& name, DWORD disk)
    {
        fake.mapDevice(name, image);
        fake.answerControl({ name, IOCTL_STORAGE_GET_DEVICE_NUMBER, deviceNumberAnswer(disk, 1), 0 });
    }
    void device(const std::string& name, uint64_t first, uint64_t count, DWORD disk)
    {
        mapDevice(name, disk);
        fake.answerControl({ name, IOCTL_DISK_GET_PARTITION_INFO_EX, partitionExAnswer(first * 512, count * 512), 0 });
    }
    // The partition of the list that starts at first.
    static Partition* at(const Disque::T_PartitionList& partitions, uint64_t first)
    {
        for (size_t i = 0; i < partitions.getSize(); ++i)
            if (partitions[i]->getFirstSector() == first)
                return partitions[i];
        return nullptr;
    }
    // The journal lines of control code on name.
    size_t controls(const std::string& name, const char* code) const
    {
        return fake.lines("control " + name + " " + code).size();
    }

    ScratchDirectory scratch;
    FakeDeviceCalls fake;
    std::string image;
};

}  // namespace

TEST_F(PartitionNames, EachExtentTakesTheFirstNameMet)
{
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    // Without a list every name found is the disk's, an extent once.
    std::vector<std::string> expected = { "E:", "\\\\?\\Volume{b}", kGlobalRoot + "3", kGlobalRoot + "4" };
    EXPECT_EQ(namesOf(disk), expected);

    bool validMbr = false, validTable = false;
    Disque::T_PartitionList partitions = disk->readPartitionTable(&validMbr, &validTable, nullptr, nullptr, false);
    ASSERT_TRUE(validMbr && validTable);
    ASSERT_NE(at(partitions, 2048), nullptr);
    ASSERT_NE(at(partitions, 6144), nullptr);
    ASSERT_NE(at(partitions, 10240), nullptr);
    ASSERT_NE(at(partitions, 12288), nullptr);
    EXPECT_EQ(namesOf(at(partitions, 2048)), std::vector<std::string>{ "E:" });
    EXPECT_EQ(namesOf(at(partitions, 6144)), std::vector<std::string>{ "\\\\?\\Volume{b}" });
    EXPECT_EQ(namesOf(at(partitions, 10240)), std::vector<std::string>{ kGlobalRoot + "3" });
    // The device off the sector grid names nothing.
    EXPECT_TRUE(namesOf(at(partitions, 12288)).empty());
    // The drive letter is the host name of a partition that has one.
    EXPECT_STREQ(at(partitions, 2048)->hostDeviceName(), "E:");
    EXPECT_EQ(at(partitions, 6144)->hostDeviceName(), nullptr);
    EXPECT_EQ(at(partitions, 10240)->hostDeviceName(), nullptr);   // extended
    releasePartitions(&partitions);
    disk->release(0);
}

TEST_F(PartitionNames, LongMountListIsAskedAgainInABufferOfItsSize)
{
    std::string deep = "C:\\" + std::string(1100, 'd') + "\\";
    fake.addVolume("\\\\?\\Volume{d}\\", { deep });
    device("\\\\?\\Volume{d}", 12288, 2048, 0);
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    std::vector<std::string> asked = fake.lines("paths \\\\?\\Volume{d}\\ ");
    // Asked at each search: when the disk is made, at each reading of its table.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], "paths \\\\?\\Volume{d}\\ 1024");
    EXPECT_EQ(asked[1], "paths \\\\?\\Volume{d}\\ " + std::to_string(deep.size() + 3));
    EXPECT_TRUE(disk->hasName("\\\\?\\Volume{d}"));
    disk->release(0);
}

TEST_F(PartitionNames, OpeningAPartitionLocksItsLetterAndClosingGivesItBack)
{
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    Disque::T_PartitionList partitions = disk->readPartitionTable(nullptr, nullptr, nullptr, nullptr, false);
    Partition* first = at(partitions, 2048);
    ASSERT_NE(first, nullptr);
    fake.journal.clear();
    ASSERT_EQ(first->open(), nullptr);
    EXPECT_EQ(fake.lines("open \\\\.\\E: rw").size(), 1u);
    EXPECT_EQ(controls("\\\\.\\E:", "90018"), 1u);   // locked
    first->close();
    EXPECT_EQ(controls("\\\\.\\E:", "90020"), 1u);   // dismounted
    EXPECT_EQ(controls("\\\\.\\E:", "9001C"), 1u);   // unlocked
    EXPECT_EQ(fake.lines("close \\\\.\\E:").size(), 1u);
    releasePartitions(&partitions);
    disk->release(0);
}

// Runs in the version copies only: TARVELKIT_EXPECTED_OPEN tells what the
// presented version does ("refused" before XP, "locked" from XP on).
TEST_F(PartitionNames, VersionProbeOpensTheDiskAndItsExtendedPartition)
{
    const char* expected = getenv("TARVELKIT_EXPECTED_OPEN");
    if (expected == nullptr)
        GTEST_SKIP() << "run by the version copies only";
    bool refused = strcmp(expected, "refused") == 0;
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    fake.journal.clear();
    const char* refusal = disk->open();
    if (refused) {
        EXPECT_STREQ(refusal, messageText(msgDeviceCannotLock));
        EXPECT_EQ(controls("\\\\.\\E:", "90018"), 0u);
    } else {
        // Every volume of the disk is locked before its sectors are used.
        EXPECT_EQ(refusal, nullptr);
        EXPECT_EQ(controls("\\\\.\\E:", "90018"), 1u);
        EXPECT_EQ(controls("\\\\?\\Volume{b}", "90018"), 1u);
        EXPECT_EQ(controls(kGlobalRoot + "3", "90018"), 1u);
        disk->close();
        EXPECT_EQ(controls("\\\\.\\E:", "9001C"), 1u);
        EXPECT_EQ(controls("\\\\?\\Volume{b}", "9001C"), 1u);
    }

    Disque::T_PartitionList partitions = disk->readPartitionTable(nullptr, nullptr, nullptr, nullptr, false);
    Partition* extended = at(partitions, 10240);
    ASSERT_NE(extended, nullptr);
    ASSERT_TRUE(extended->isExtended());
    fake.journal.clear();
    refusal = extended->open();
    if (refused)
        EXPECT_STREQ(refusal, messageText(msgExtendedUnreachable));
    else
        EXPECT_EQ(refusal, nullptr);
    extended->close();
    EXPECT_EQ(controls(kGlobalRoot + "3", "90018"), refused ? 0u : 1u);
    EXPECT_EQ(controls(kGlobalRoot + "3", "9001C"), refused ? 0u : 1u);
    releasePartitions(&partitions);
    disk->release(0);
}

TEST(PartitionOpenRules, EachPresentedVersionLocksOrRefuses)
{
    static const struct { const char* version; const char* expected; } cases[] = {
        { "win2k", "refused" },
        { "winxp", "locked" },
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        VersionedCopy copy(scratch, std::string("tk_disks_") + c.version, c.version);
        ASSERT_TRUE(copy.ready());
        setChildVariable("TARVELKIT_EXPECTED_OPEN", c.expected);
        EXPECT_EQ(copy.run("PartitionNames.VersionProbeOpensTheDiskAndItsExtendedPartition"), 0);
        setChildVariable("TARVELKIT_EXPECTED_OPEN", nullptr);
    }
}
