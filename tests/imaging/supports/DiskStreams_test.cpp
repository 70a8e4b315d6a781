// The streams of a disk: what saves it (whole, MBR, first sectors, table;
// the one "filesystem=" names), and the checks that accept or refuse a
// saved disk, table or partition as the destination.
#include "imaging/supports/Disque.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/SupportMessages.h"
#include "support/FakeDeviceCalls.h"
#include "support/FakeSupportOptions.h"
#include "support/ImageDisk.h"
#include "support/TestPaths.h"

namespace {

// "type/same/sectors" of each stream, and deletes them.
std::string describeStreams(Support_Bloc::T_FluxList streams)
{
    std::string text;
    for (size_t i = 0; i < streams.getSize(); ++i) {
        Flux_Bloc* s = streams[i];
        text += std::to_string(s->getFilesystemType()) + "/" + (s->isSameDescription() ? "s" : "d") +
                "/" + std::to_string(s->getSectorCount()) + " ";
        delete s;
    }
    return text;
}

class DiskStreamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installFakeDiskLists();
        registerFluxBlocComplet();
        registerFluxTablePartitions();
        registerFluxPremiersSecteurs();
    }
    void TearDown() override
    {
        if (disk != nullptr)
            disk->release(0);
    }

    void openCrafted(const std::string& command, uint64_t count = 0)
    {
        std::string image = scratch.file(command + ".img");
        ASSERT_EQ(craftImage(command, image), 0);
        disk = openImageDisk(image, 200, count);
        ASSERT_NE(disk, nullptr);
    }

    // The description of the disk itself, as a whole-disk backup of it.
    EnTete::T_Header ownHeader(int filesystemType)
    {
        EnTete::T_Header header = {};
        disk->fillHeaderDescription(&header);
        header.filesystemType = (uint8_t)filesystemType;
        return header;
    }

    FakeDeviceCalls calls;
    ScratchDirectory scratch;
    Disque_Etendu* disk = nullptr;
};

}  // namespace

TEST_F(DiskStreamsTest, SaveStreamsOfAPartitionedDisk)
{
    openCrafted("two-extended");
    // Whole disk, MBR, the 2048 sectors before the first partition, and
    // the six table sectors (MBR and five extended boot records).
    EXPECT_EQ(describeStreams(disk->buildSaveStreams(nullptr)), "0/s/100000 6/s/1 7/s/2048 8/s/6 ");
    EXPECT_FALSE(disk->isOpened());

    FakeSupportOptions options;
    static const struct { int filesystem; int mainPart; bool selected; const char* streams; } cases[] = {
        { 7, -1, true, "7/s/2048 " },
        { 8, -1, true, "8/s/6 " },
        { 0, -1, true, "0/s/100000 " },
        { 0, 1, false, "" },          // a partition is named: not the whole disk
        { 3, -1, false, "" },         // a filesystem, but the disk has partitions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filesystem);
        options.filesystem = c.filesystem;
        options.mainPart = c.mainPart;
        bool selected = !c.selected;
        EXPECT_EQ(describeStreams(disk->buildSaveStreams(&selected)), c.streams);
        EXPECT_EQ(selected, c.selected);
    }
}

TEST_F(DiskStreamsTest, SaveStreamsOfAGptDisk)
{
    std::string image = scratch.file("gpt.img");
    ASSERT_EQ(runCommand("truncate -s 100M '" + image + "' && sgdisk -o -n 1:2048:+20M '" + image +
                         "' >/dev/null"),
              0);
    disk = openImageDisk(image, 200);
    // No first-sectors stream on a GPT; the table stream holds both copies.
    EXPECT_EQ(describeStreams(disk->buildSaveStreams(nullptr)), "0/s/204800 6/s/1 11/s/67 ");
}

TEST_F(DiskStreamsTest, RestoreChecksOfAWholeDisk)
{
    static const struct {
        const char* what;
        int filesystemType;
        uint64_t savedLastHead;
        int64_t savedCountDelta;   // saved disk size minus this one's
        bool force;
        const char* streams;
        int refusal;               // -1 none
    } cases[] = {
        { "the same disk", 0, 254, 0, false, "0/s/100000 ", -1 },
        { "onto a larger disk", 0, 254, -1000, false, "0/d/100000 ", -1 },
        { "other heads", 0, 15, 0, false, "", msgSupportOtherGeometry },
        { "other heads, forced", 0, 15, 0, true, "0/d/100000 ", -1 },
        { "onto a smaller disk, forced", 0, 254, 1, true, "", msgSupportTooSmall },
        { "table onto other heads", 8, 15, 0, false, "", msgSupportOtherGeometry },
        { "table onto other heads, forced", 8, 15, 0, true, "8/d/3 ", -1 },
        { "GPT table onto other heads", 11, 15, -5, false, "11/d/3 ", -1 },
        { "GPT table onto a smaller disk", 11, 254, 1, true, "", msgSupportTooSmall },
        // Its 3 sectors cannot come from a disk of 2.
        { "GPT table larger than its saved disk", 11, 254, -99998, false, "",
          msgSupportTableLargerThanDisk },
        { "MBR", 6, 15, 0, false, "6/d/1 ", -1 },
        { "first sectors", 7, 254, 0, false, "7/d/2048 ", -1 },
        { "FAT32 onto a partitioned disk", 3, 254, 0, false, "", msgSupportBackupNotManaged },
        { "boot sector onto a partitioned disk", 9, 254, 0, false, "",
          msgSupportBackupNotManaged },
    };
    openCrafted("two-extended");
    FakeSupportOptions options;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.force = c.force;
        EnTete::T_Header header = ownHeader(c.filesystemType);
        header.diskDescription.lastHead = c.savedLastHead;
        header.diskDescription.diskSectorCount += c.savedCountDelta;
        header.partitionDescription.sectorCount = 3;   // saved table sectors
        if (c.filesystemType == 7)
            header.partitionDescription.sectorCount = 63;   // saved first sectors
        const char* error = "unset";
        EXPECT_EQ(describeStreams(disk->buildRestoreStreams(&header, nullptr, nullptr, &error)),
                  c.streams);
        EXPECT_EQ(error, c.refusal < 0 ? nullptr : messageText((SupportMessage)c.refusal));
        EXPECT_FALSE(disk->isOpened());
    }
}

TEST_F(DiskStreamsTest, RestoreRefusalsBeforeAnyStream)
{
    openCrafted("two-extended");
    EnTete::T_Header header = ownHeader(0);
    header.diskDescription.bytesPerSector = 4096;
    const char* error = nullptr;
    EXPECT_EQ(describeStreams(disk->buildRestoreStreams(&header, nullptr, nullptr, &error)), "");
    EXPECT_EQ(error, messageText(msgRestoreSectorSize));

    // A saved table that claims more sectors than the disk has.
    header = ownHeader(8);
    header.partitionDescription.sectorCount = 100001;
    EXPECT_EQ(describeStreams(disk->buildRestoreStreams(&header, nullptr, nullptr, &error)), "");
    EXPECT_EQ(error, messageText(msgSupportBackupNotManaged));
}

// A saved partition is refused by the disk itself, and offered to its
// partitions when no error is asked for: the partition it was saved from
// takes it.
TEST_F(DiskStreamsTest, SavedPartitionGoesToThePartitions)
{
    openCrafted("two-extended");
    EnTete::T_Header header = {};
    Partition* fifth = disk->findPartition(1, 1, nullptr);
    ASSERT_NE(fifth, nullptr);
    fifth->fillHeaderDescription(&header);
    fifth->release(0);
    header.filesystemType = EnTete::kTypeWhole;

    const char* error = nullptr;
    EXPECT_EQ(describeStreams(disk->buildRestoreStreams(&header, nullptr, nullptr, &error)), "");
    EXPECT_EQ(error, messageText(msgSupportNotSameType));
    EXPECT_EQ(describeStreams(disk->buildRestoreStreams(&header, nullptr, nullptr, nullptr)),
              "0/s/8000 ");

    FakeSupportOptions options;
    static const struct { int mainPart, extPart; const char* streams; } cases[] = {
        { 1, 1, "0/s/8000 " },
        { 3, 0, "" },     // another description
        { 4, 0, "" },     // no such partition
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mainPart) + "." + std::to_string(c.extPart));
        options.mainPart = c.mainPart;
        options.extPart = c.extPart;
        bool selected = false;
        EXPECT_EQ(describeStreams(disk->buildRestoreStreams(&header, nullptr, &selected, nullptr)),
                  c.streams);
    }
}

// A disk that holds no partition may take a saved filesystem, unless the
// options name a partition on it.
TEST_F(DiskStreamsTest, FilesystemOntoAnEmptyDisk)
{
    std::string image = scratch.file("empty.img");
    ASSERT_EQ(runCommand("truncate -s 5M '" + image + "'"), 0);
    disk = openImageDisk(image, 200);
    EXPECT_EQ(describeStreams(disk->buildSaveStreams(nullptr)), "0/s/10240 ");

    FakeSupportOptions options;
    options.force = true;
    EnTete::T_Header header = ownHeader(0);
    header.supportType = EnTete::kSupportDisk;
    header.filesystemType = EnTete::kTypeBootSector;
    options.mainPart = 1;
    bool selected = false;
    const char* error = nullptr;
    EXPECT_EQ(describeStreams(disk->buildRestoreStreams(&header, nullptr, &selected, &error)), "");
    EXPECT_TRUE(selected);
    EXPECT_EQ(error, messageText(msgRestoreOptionsChoice));
    EXPECT_TRUE(disk->isShownAsDisk());
}
