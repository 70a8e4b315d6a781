// How Windows names a partition, built from disks that sfdisk (MBR) and
// sgdisk (GPT) partitioned: the MBR signature and byte offset, or the
// partition and disk GUIDs that sgdisk was told to write.
#include "program/registry/PartitionIdentification.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/GuidText.h"
#include "imaging/supports/Partition.h"
#include "support/FakeDeviceCalls.h"
#include "support/ImageDisk.h"
#include "support/TestPaths.h"

namespace {

// Disk number that openImageDisk gives the image.
const uint8_t kImageDisk = 200;

std::string guidText(const uint8_t* guid)
{
    char* text = formatGuid(guid);
    std::string copy = text;
    free(text);
    return copy;
}

class PartitionIdentificationTest : public ::testing::Test
{
protected:
    void SetUp() override { installFakeDiskLists(); }
    void TearDown() override
    {
        // Partitions are released before the disk they were read from.
        releasePartitions(&partitions);
        if (disk != nullptr)
            disk->release(0);
    }

    // An image of 64 MiB partitioned by command (the image path follows).
    void partition(const std::string& command)
    {
        std::string image = scratch.file("disk.img");
        // truncate makes a 64 MiB image of zeros. The command then gets the image path as its last
        // argument, and its output is discarded.
        ASSERT_EQ(runCommand("truncate -s 64M '" + image + "'"), 0);
        ASSERT_EQ(runCommand(command + " '" + image + "' >/dev/null"), 0);
        disk = openImageDisk(image, kImageDisk);
        ASSERT_NE(disk, nullptr);
        bool validMbr = false, validTable = false, isGpt = false;
        Disque::T_SectorList sectors;
        // The status flags and sector list are filled in but not checked; the tests only use the
        // partitions.
        partitions = disk->readPartitionTable(&validMbr, &validTable, &isGpt, &sectors, false);
    }

    FakeDeviceCalls calls;
    ScratchDirectory scratch;
    Disque_Etendu* disk = nullptr;
    Disque::T_PartitionList partitions;
};

}  // namespace

TEST_F(PartitionIdentificationTest, MbrPartitionGivesSignatureAndByteOffset)
{
    partition("printf 'label: dos\\nlabel-id: 0x1234abcd\\nstart=2048, size=8192, type=83\\n"
              "start=12288, size=8192, type=7\\n' | sfdisk -q");
    ASSERT_EQ(partitions.getSize(), 2u);
    PartitionIdentification id;
    EXPECT_EQ(identifyPartition(partitions[1], &id), nullptr);
    EXPECT_EQ(id.style(), PartitionIdentification::kStyleMbr);
    // 12 bytes: the 4-byte disk signature followed by the 8-byte byte offset.
    EXPECT_EQ(id.valueLength(), 12u);
    EXPECT_EQ(id.diskSignature(), 0x1234abcdu);
    // Start sector 12288 × 512 gives 6291456 bytes.
    EXPECT_EQ(id.byteOffset(), 12288u * 512u);
    uint8_t zeros[16] = {};
    // An MBR partition has no disk GUID, so all 16 bytes stay zero.
    EXPECT_EQ(memcmp(id.diskGuid(), zeros, 16), 0);
}

TEST_F(PartitionIdentificationTest, GptPartitionGivesItsGuidAndTheDiskGuid)
{
    partition("sgdisk -o -U 11223344-5566-7788-99AA-BBCCDDEEFF00 -n 1:2048:+8M -t 1:0700 "
              "-u 1:A1B2C3D4-E5F6-0718-293A-4B5C6D7E8F90 -n 2:0:+8M -t 2:0700 "
              "-u 2:00000000-1111-2222-3333-444444444444");
    ASSERT_EQ(partitions.getSize(), 2u);
    PartitionIdentification id;
    EXPECT_EQ(identifyPartition(partitions[0], &id), nullptr);
    EXPECT_EQ(id.style(), PartitionIdentification::kStyleGpt);
    // 24 bytes: the 8-byte "DMIO:ID:" prefix followed by the 16-byte partition GUID.
    EXPECT_EQ(id.valueLength(), 24u);
    EXPECT_EQ(memcmp(id.value(), "DMIO:ID:", 8), 0);
    EXPECT_EQ(guidText(id.partitionGuid()), "A1B2C3D4-E5F6-0718-293A-4B5C6D7E8F90");
    // The disk GUID is the one passed to sgdisk with -U.
    EXPECT_EQ(guidText(id.diskGuid()), "11223344-5566-7788-99AA-BBCCDDEEFF00");
}

// The disk itself is no partition: nothing to identify.
TEST_F(PartitionIdentificationTest, DiskIsRefused)
{
    partition("printf 'label: dos\\nstart=2048, size=8192, type=83\\n' | sfdisk -q");
    PartitionIdentification id;
    // A non-null result is an error: the disk object is not accepted in place of a partition.
    EXPECT_NE(identifyPartition(disk, &id), nullptr);
}
