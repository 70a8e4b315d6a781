// Partitions over a disk: uses shared with the disk and the parent,
// transfers relative to the disk, the header description, texts, mounts
// recorded in the options, locks of the device nodes and the restore
// checks.
#include "imaging/supports/Partition.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "imaging/supports/LockManager.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/GptTypeNames.h"
#include "imaging/supports/Partition_GPT.h"
#include "imaging/supports/Partition_MBR.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportMessages.h"
#include "support/FakeDeviceCalls.h"
#include "support/FakeSupportOptions.h"
#include "support/ImageDisk.h"
#include "support/TestPaths.h"

namespace {

// Value-initialising the entry zeroes every field the tests do not set, so partitions built from
// it differ only in these five values.
Partition::T_PartitionEntry makeEntry(uint8_t mainNumber, uint8_t extendedNumber, uint8_t type,
                                      uint64_t first, uint64_t count)
{
    Partition::T_PartitionEntry entry = {};
    entry.mainNumber = mainNumber;
    entry.extendedNumber = extendedNumber;
    entry.partitionType = type;
    entry.firstSector = first;
    entry.sectorCount = count;
    return entry;
}

// Finds the support's use count in the SupportBlocManager registry by its identity. A support that
// is not registered, with its index at or past the entry count, counts as 0 uses.
int usesOf(const Support_Bloc* support)
{
    size_t index = SupportBlocManager::findSupport(support->getIdentity());
    if (index >= SupportBlocManager::getEntryCount())
        return 0;
    return SupportBlocManager::getEntry(index).uses;
}

// Copies an allocated C string and frees it, so that getText and getTypeName results cannot leak.
// A null result becomes "(null)", which fails the comparison with a readable value instead of
// crashing.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// Passed as the second GUID to every GPT partition the fixture builds; only the type GUID varies
// between these tests.
const uint8_t kOtherGuid[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };

class PartitionTest : public ::testing::Test
{
protected:
    // The fake disk lists go in before the disk is built. The disk has no device handle and an
    // image geometry of 100000 sectors, which the header tests read back.
    void SetUp() override
    {
        installFakeDiskLists();
        disk = new Disque_Etendu(kDiskNumber, 0, noDeviceHandle(), imageGeometry(100000));
    }
    // Partitions are released before the disk because each one holds uses of its disk. The disk's
    // own use, taken when SetUp built it, is given back last.
    void TearDown() override
    {
        for (Partition* p : made)
            p->release(0);
        disk->release(0);
    }
    // For a logical partition the main number is the parent's number. So mbr(6, 0x83, ...,
    // extended, 2) under extended partition 2 yields main number 2, extended number 2 and number
    // 6.
    Partition_MBR* mbr(uint32_t number, uint8_t type, uint64_t first, uint64_t count,
                       Partition* parent = nullptr, uint8_t extendedNumber = 0)
    {
        uint8_t mainNumber =
            parent != nullptr ? (uint8_t)parent->getNumber() : (uint8_t)number;
        Partition_MBR* p = new Partition_MBR(
            disk, number, makeEntry(mainNumber, extendedNumber, type, first, count), parent);
        // Every partition goes into made so that TearDown releases it. Tests that release one
        // themselves pop it first, so it is not released twice.
        made.push_back(p);
        return p;
    }
    // A GPT partition's entry carries 0 as its MBR type byte; its type lives only in the type
    // GUID.
    Partition_GPT* gpt(uint32_t number, const uint8_t* type, uint64_t first, uint64_t count,
                       uint64_t attributes = 0)
    {
        Partition_GPT* p = new Partition_GPT(disk, number,
                                             makeEntry((uint8_t)number, 0, 0, first, count),
                                             attributes, type, kOtherGuid);
        made.push_back(p);
        return p;
    }
    // Only the support type, a 512-byte sector size and the partition type byte are set; each
    // other field stays zero.
    EnTete::T_Header savedHeader(int supportType, uint8_t type)
    {
        EnTete::T_Header header = {};
        header.supportType = (uint8_t)supportType;
        header.diskDescription.bytesPerSector = 512;
        header.partitionDescription.partitionType = type;
        return header;
    }

    static constexpr uint8_t kDiskNumber = 201;
    FakeDeviceCalls calls;
    Disque_Etendu* disk = nullptr;
    std::vector<Partition*> made;
};

}  // namespace

// Every use of a partition is also one of its disk and parent; the last
// release gives back the uses its construction took.
TEST_F(PartitionTest, UsesReachTheDiskAndTheParent)
{
    // Building the disk gave it one use.
    EXPECT_EQ(usesOf(disk), 1);
    Partition_MBR* extended = mbr(2, 0x05, 1000, 5000);
    // Each partition takes one use of its disk, so the count goes from 1 to 2.
    EXPECT_EQ(usesOf(disk), 2);
    // The logical partition's use of its parent is a use of the parent's
    // disk too.
    Partition_MBR* logical = new Partition_MBR(disk, 5, makeEntry(2, 1, 0x83, 1063, 100),
                                               extended);
    // The logical partition takes one disk use directly and one use of its parent, which the
    // parent passes on to the disk. The disk goes from 2 to 4 and the extended partition from 1 to
    // 2.
    EXPECT_EQ(usesOf(disk), 4);
    EXPECT_EQ(usesOf(extended), 2);

    logical->acquire(0);
    // An acquire spreads the same way: the disk gains 2 uses and the parent gains 1.
    EXPECT_EQ(usesOf(disk), 6);
    EXPECT_EQ(usesOf(extended), 3);
    // release returns false while uses remain. The last release, below, returns true and gives
    // back what construction took, so the counts fall back to 2 and 1.
    EXPECT_FALSE(logical->release(0));
    EXPECT_EQ(usesOf(disk), 4);
    EXPECT_EQ(usesOf(extended), 2);

    EXPECT_TRUE(logical->release(0));
    EXPECT_EQ(usesOf(disk), 2);
    EXPECT_EQ(usesOf(extended), 1);

    // Found again while alive, a new object once gone.
    Partition_MBR* again = Partition_MBR::findOrCreate(disk, 2, makeEntry(2, 0, 0x05, 1000, 5000),
                                                       nullptr);
    // findOrCreate returns the live object instead of a new one and takes a use of it. The release
    // that follows balances that use, leaving the one that TearDown gives back.
    EXPECT_EQ(again, extended);
    again->release(0);
}

TEST_F(PartitionTest, NumbersOfALogicalPartition)
{
    Partition_MBR* extended = mbr(2, 0x0F, 1000, 9000);
    Partition_MBR* second = mbr(6, 0x83, 6000, 100, extended, 2);
    EXPECT_EQ(second->getMainNumber(), 2u);
    EXPECT_EQ(second->getExtendedNumber(), 2u);
    EXPECT_EQ(second->getNumber(), 6u);
    EXPECT_EQ(extended->getExtendedNumber(), 0u);
    // The uses relation points only from child to ancestors: the disk and the parent, never the
    // other way.
    EXPECT_TRUE(second->usesSupport(disk));
    EXPECT_TRUE(second->usesSupport(extended));
    EXPECT_FALSE(extended->usesSupport(second));
}

// Transfers go to the disk at the partition's first sector; a closed
// partition writes only inside the disk's write window.
TEST_F(PartitionTest, TransfersAreRelativeToTheDisk)
{
    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(runCommand("truncate -s 1M '" + image + "'"), 0);
    Disque_Etendu* imageDisk = openImageDisk(image, 202);
    ASSERT_NE(imageDisk, nullptr);
    // The partition starts at disk sector 100 and holds 50 sectors, so partition sector 3 is disk
    // sector 103.
    Partition_MBR* p = new Partition_MBR(imageDisk, 1, makeEntry(1, 0, 0x83, 100, 50), nullptr);

    std::vector<unsigned char> data(512, 0xA5), back(512, 0);
    // With no write window set on the disk, a checked write through the partition is refused.
    EXPECT_FALSE(p->writeSectorsChecked(3, 1, data.data(), nullptr, true));
    // A one-sector window at 103 covers exactly the translated sector, so the same write now
    // succeeds.
    imageDisk->setWriteWindow(103, 1);
    EXPECT_TRUE(p->writeSectorsChecked(3, 1, data.data(), nullptr, true));
    // Reading back from the disk itself at sector 103 shows that the partition added its first
    // sector.
    EXPECT_TRUE(imageDisk->readSectorsChecked(103, 1, back.data(), nullptr));
    EXPECT_EQ(back, data);
    std::fill(back.begin(), back.end(), 0);
    EXPECT_TRUE(p->readSectorsChecked(3, 1, back.data(), nullptr));
    EXPECT_EQ(back, data);
    // Past the partition's end, whatever the disk holds there.
    EXPECT_FALSE(p->readSectorsChecked(50, 1, back.data(), nullptr));

    p->release(0);
    imageDisk->release(0);
}

TEST_F(PartitionTest, HeaderDescription)
{
    // The partition has type 0x07, number 3 and 2 extra cylinders. The raw byte checks below pin
    // where each of these lands in the header.
    Partition_MBR* p = mbr(3, 0x07, 2048, 4096);
    p->setExtraCylinders(2);
    EnTete::T_Header header = {};
    // The return value is the header's support type: 0 for this MBR partition, 4 for the GPT one
    // below.
    EXPECT_EQ(p->fillHeaderDescription(&header), 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&header);
    EXPECT_EQ(bytes[16], 0);
    // Byte 33 holds the disk number 201, and byte 16 stays 0.
    EXPECT_EQ(bytes[33], 201);
    // The disk sector count is the disk's 100000, not the partition's 4096.
    EXPECT_EQ(header.diskDescription.diskSectorCount, 100000u);
    // Byte 72 takes the extra cylinders, byte 73 the partition number 3 and byte 75 the type byte
    // 0x07.
    EXPECT_EQ(bytes[72], 2);
    EXPECT_EQ(bytes[73], 3);
    EXPECT_EQ(bytes[75], 0x07);
    EXPECT_EQ(header.partitionDescription.firstSector, 2048u);
    EXPECT_EQ(header.partitionDescription.sectorCount, 4096u);

    // A GPT partition's type GUID goes over bytes 69-71 and 73-85.
    Partition_GPT* g = gpt(4, kGptBasicDataGuid, 8192, 1024);
    g->setExtraCylinders(1);
    memset(&header, 0, sizeof(header));
    EXPECT_EQ(g->fillHeaderDescription(&header), 4);
    // The 16-byte GUID is split around byte 72: 3 bytes at 69, then 13 at 73. Byte 72 still holds
    // the extra-cylinder count, 1 here.
    EXPECT_EQ(memcmp(bytes + 69, kGptBasicDataGuid, 3), 0);
    EXPECT_EQ(bytes[72], 1);
    EXPECT_EQ(memcmp(bytes + 73, kGptBasicDataGuid + 3, 13), 0);
    EXPECT_EQ(header.partitionDescription.firstSector, 8192u);
}

TEST_F(PartitionTest, Texts)
{
    Partition_MBR* extended = mbr(2, 0x05, 1000, 9000);
    Partition_MBR* logical = mbr(5, 0x83, 1063, 2048, extended, 1);
    Partition_MBR* main = mbr(1, 0x0C, 20000, 2048);
    logical->addName("/dev/sdz5", true);

    // The argument selects a text form. This test shows form 0 (a short name), 1 (a table row), 4
    // (a compact line), 5 (a full sentence) and 14 (the head of an options file).
    EXPECT_EQ(take(main->getText(0)), "Partition 1");
    // Without a device node the number fills the device column.
    EXPECT_EQ(take(main->getText(1)),
              "Main part.   | 1        | Win95 FAT-32 (c)     | 1024.00 kB | ");
    // Once the logical partition has a node name, its basename sdz5 replaces the number in the
    // device column, and its row names its extended partition.
    EXPECT_EQ(take(logical->getText(1)),
              "Extended n 2 | sdz5     | Linux ext2fs         | 1024.00 kB | ");
    EXPECT_EQ(take(logical->getText(4)), "201 | n   1 of extended n 2  | sdz5    ");
    EXPECT_EQ(take(main->getText(4)), "201 | main number 1          |         ");
    EXPECT_EQ(take(logical->getText(5)),
              "Disk number: 201.\nPartition number: number 1 of extended partition number 2.");
    // The size is 2048 sectors of 512 bytes: 1048576 bytes, shown as 1024.00 kB.
    EXPECT_EQ(take(main->getText(14)),
              "Options file for a partition of type Win95 FAT-32 (c)\nand of size 1024.00 kB.\n");
    EXPECT_EQ(take(logical->getText(14)),
              "Options file for a partition of type Linux ext2fs\nand of size 1024.00 kB (sdz5 "
              "drive).\n");
    // The node name is passed on to the disk and the parent, not as theirs.
    EXPECT_TRUE(disk->hasName("/dev/sdz5"));
    // The extended partition answers hasName for the node, yet hostDeviceName stays null, because
    // the name was passed on to it and is not its own.
    EXPECT_TRUE(extended->hasName("/dev/sdz5"));
    EXPECT_EQ(extended->hostDeviceName(), nullptr);
}

// Mounts are repeated by an options file only for disks of the machine.
TEST_F(PartitionTest, MountsAreRecordedForHostDisksOnly)
{
    FakeSupportOptions options;
    // This partition lies on disk 201, which is not a machine disk. Its mount name "//3" is kept,
    // but nothing reaches the options.
    Partition_MBR* imagePartition = mbr(1, 0x83, 2048, 100);
    imagePartition->addMountName(3);
    EXPECT_TRUE(imagePartition->hasName("//3"));
    EXPECT_TRUE(options.mounts.empty());

    // Disk number 0 makes this disk one of the machine's, so its partitions' mounts are recorded.
    Disque_Etendu* hostDisk = new Disque_Etendu(0, 0, noDeviceHandle(), imageGeometry(100000));
    Partition_MBR* extended = new Partition_MBR(hostDisk, 2, makeEntry(2, 0, 5, 10, 900), nullptr);
    Partition_MBR* logical =
        new Partition_MBR(hostDisk, 5, makeEntry(2, 1, 0x83, 73, 100), extended);
    logical->addMountName(4);
    logical->removeMountName(4);
    // Each record starts with + or - and carries mount 4 along with the logical partition's main
    // number 2 and extended number 1.
    EXPECT_EQ(options.mounts, (std::vector<std::string>{ "+4 0 0 2 1 -", "-4 0 0 2 1 -" }));
    // applyOptions sets the options once at each level: disk 0, main partition 2 and logical
    // number 1.
    logical->applyOptions();
    EXPECT_EQ(options.setDiskCalls, std::vector<int>{ 0 });
    EXPECT_EQ(options.setMainCalls, std::vector<int>{ 2 });
    EXPECT_EQ(options.setExtCalls, std::vector<int>{ 1 });
    // Release runs from the logical partition up to the disk, in the reverse order of the uses
    // each one holds.
    logical->release(0);
    extended->release(0);
    hostDisk->release(0);
}

// Opening locks every host path among the names; a refusal gives back
// the locks taken before it.
TEST_F(PartitionTest, OpenLocksTheDeviceNodes)
{
    ScratchDirectory scratch;
    std::string node = scratch.file("node");
    // The node must exist as a file for its lock to be taken.
    ASSERT_EQ(runCommand("truncate -s 64K '" + node + "'"), 0);
    Partition_MBR* p = mbr(1, 0x83, 2048, 100);
    p->addName(node.c_str(), true);
    // "//7" is not a host path, so it is not locked.
    p->addMountName(7);                 // not a host path: not locked

    // ensureOpen returns null on success and an error text otherwise. A lock handle of -1 means no
    // lock is held.
    EXPECT_EQ(p->ensureOpen(), nullptr);
    EXPECT_NE(LockManager::logicalLockHandle(node.c_str()).handle, -1);
    // Closing gives the node's lock back.
    p->releaseOrClose();
    EXPECT_EQ(LockManager::logicalLockHandle(node.c_str()).handle, -1);

    Partition_MBR* q = mbr(2, 0x83, 4096, 100);
    q->addName(node.c_str(), true);
    // The second path does not exist. Its lock fails after the first node's lock was taken, so
    // that first lock must be given back and q stays closed.
    q->addName(scratch.file("missing").c_str(), true);
    EXPECT_NE(q->ensureOpen(), nullptr);
    EXPECT_EQ(LockManager::logicalLockHandle(node.c_str()).handle, -1);
    EXPECT_FALSE(q->isOpened());
}

TEST_F(PartitionTest, RestoreChecks)
{
    // Used for saved elements that have no type GUID; it is written into the header only when the
    // support type is 4.
    static const uint8_t kNone[16] = {};
    static const struct {
        const char* what;
        int supportType;          // of the saved element
        uint8_t savedType;        // its type byte
        const uint8_t* savedGuid; // its type GUID (support type 4)
        uint16_t savedSectorSize;
        uint8_t ownType;          // 0: a GPT partition of ownGuid
        const uint8_t* ownGuid;
        bool force;
        int refusal;              // -1 none
    } cases[] = {
        { "FAT16 onto FAT16 hidden", 0, 0x06, kNone, 512, 0x16, nullptr, false, -1 },
        { "FAT16 onto DR-DOS FAT16", 0, 0x06, kNone, 512, 0xC4, nullptr, false, -1 },
        { "FAT16 onto LBA FAT16", 0, 0x06, kNone, 512, 0x0E, nullptr, false,
          msgPartitionNotCompatible },
        { "FAT16 onto LBA FAT16, forced", 0, 0x06, kNone, 512, 0x0E, nullptr, true, -1 },
        { "drive raw file of NTFS", 6, 0x07, kNone, 512, 0x27, nullptr, false, -1 },
        { "whole disk, forced", 1, 0, kNone, 512, 0x83, nullptr, true, msgSupportNotSameType },
        { "floppy", 2, 0, kNone, 512, 0x01, nullptr, false, msgSupportNotSameType },
        { "other sector size", 0, 0x83, kNone, 4096, 0x83, nullptr, false,
          msgRestoreSectorSize },
        { "GPT basic data onto FAT32", 4, 0, kGptBasicDataGuid, 512, 0x0C, nullptr, false, -1 },
        { "GPT basic data onto swap", 4, 0, kGptBasicDataGuid, 512, 0x82, nullptr, false,
          msgPartitionNotCompatible },
        { "GPT swap onto swap", 4, 0, kGptLinuxSwapGuid, 512, 0x82, nullptr, false, -1 },
        { "GPT LVM onto LVM", 4, 0, kGptLinuxLvmGuid, 512, 0x8E, nullptr, false, -1 },
        { "GPT RAID onto LVM", 4, 0, kGptLinuxRaidGuid, 512, 0x8E, nullptr, false,
          msgPartitionNotCompatible },
        { "GPT onto GPT of the same type", 4, 0, kGptLinuxLvmGuid, 512, 0, kGptLinuxLvmGuid,
          false, -1 },
        { "GPT onto GPT of another type", 4, 0, kGptLinuxLvmGuid, 512, 0, kGptLinuxSwapGuid,
          false, msgPartitionNotCompatible },
        { "MBR swap onto GPT swap", 0, 0x82, kNone, 512, 0, kGptLinuxSwapGuid, false, -1 },
        { "MBR RAID onto GPT RAID", 0, 0xFD, kNone, 512, 0, kGptLinuxRaidGuid, false, -1 },
        // No filesystem is found on the basic-data partition.
        { "MBR ext2 onto GPT basic data", 0, 0x83, kNone, 512, 0, kGptBasicDataGuid, false,
          msgPartitionNotCompatible },
        { "MBR ext2 onto GPT basic data, forced", 0, 0x83, kNone, 512, 0, kGptBasicDataGuid,
          true, -1 },
    };
    // The fake options carry the force flag that restoreRefusal reads. Forcing overrides a
    // partition-type mismatch but not a different support type or sector size: the forced
    // whole-disk row is still refused.
    FakeSupportOptions options;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.force = c.force;
        // A non-null ownGuid selects a GPT partition of that type; otherwise an MBR partition of
        // ownType. Both cover sectors 2048 to 3047.
        Partition* p = c.ownGuid != nullptr ? (Partition*)gpt(1, c.ownGuid, 2048, 1000)
                                            : (Partition*)mbr(1, c.ownType, 2048, 1000);
        EnTete::T_Header header = savedHeader(c.supportType, c.savedType);
        header.diskDescription.bytesPerSector = c.savedSectorSize;
        // Only a partition element, support type 4, carries a type GUID. It is written over the
        // number bytes, as HeaderDescription shows.
        if (c.supportType == 4)
            setHeaderPartitionTypeGuid(&header, c.savedGuid);
        // The pointers are compared, so the refusal must be the catalogue's own message text, not
        // a copy.
        const char* expected = c.refusal < 0 ? nullptr : messageText((SupportMessage)c.refusal);
        EXPECT_EQ(p->restoreRefusal(&header), expected);
        // Popped before release so that TearDown does not release the same partition again.
        made.pop_back();
        p->release(0);
    }
}

// Two MBR partitions that differ only in their numbers hold the same
// description. A GPT partition's numbers are not in the header at all (its
// type GUID lies over them); its type GUID is.
TEST_F(PartitionTest, SavedDescriptionIgnoresMbrNumbers)
{
    Partition_MBR* saved = mbr(1, 0x83, 2048, 1000);
    Partition_MBR* other = mbr(3, 0x83, 2048, 1000);
    EnTete::T_Header header = {};
    saved->fillHeaderDescription(&header);
    // Partition 3 accepts the description saved from partition 1: the MBR numbers play no part in
    // the match.
    EXPECT_TRUE(other->hasSavedDescription(&header));
    EXPECT_TRUE(saved->hasSavedDescription(&header));
    Partition_MBR* otherType = mbr(4, 0x82, 2048, 1000);
    // A different type byte, 0x82 instead of 0x83, does not match.
    EXPECT_FALSE(otherType->hasSavedDescription(&header));

    Partition_GPT* savedGpt = gpt(1, kGptLinuxLvmGuid, 2048, 1000);
    Partition_GPT* otherGpt = gpt(3, kGptLinuxSwapGuid, 2048, 1000);
    memset(&header, 0, sizeof(header));
    savedGpt->fillHeaderDescription(&header);
    EXPECT_TRUE(savedGpt->hasSavedDescription(&header));
    // For GPT partitions the saved type GUID decides the match.
    EXPECT_FALSE(otherGpt->hasSavedDescription(&header));

    // The disk must accept the saved disk: other heads refuse it.
    memset(&header, 0, sizeof(header));
    saved->fillHeaderDescription(&header);
    // The fixture disk's geometry does not have 15 as its last head, so the saved description is
    // refused.
    header.diskDescription.lastHead = 15;
    EXPECT_FALSE(other->hasSavedDescription(&header));
    // A larger saved disk is refused, a smaller one accepted.
    saved->fillHeaderDescription(&header);
    header.diskDescription.diskSectorCount = 100001;
    // The saved disk is one sector larger than this disk's 100000 sectors and is refused; a
    // smaller one fits.
    EXPECT_FALSE(other->hasSavedDescription(&header));
    header.diskDescription.diskSectorCount = 90000;
    EXPECT_TRUE(other->hasSavedDescription(&header));
}

TEST_F(PartitionTest, GptTypeQuestions)
{
    // The fixture disk has no device handle, so no driver can find a filesystem on this partition.
    // Even the basic-data type therefore answers false to the FAT questions.
    Partition_GPT* data = gpt(1, kGptBasicDataGuid, 2048, 1000, (uint64_t)1 << 62);
    Partition_GPT* swap = gpt(2, kGptLinuxSwapGuid, 4096, 1000);
    // No filesystem driver recognises an empty partition.
    EXPECT_FALSE(data->isFat());
    EXPECT_FALSE(data->isVisibleFat());
    EXPECT_FALSE(data->isExtended());
    // The name comes from the type GUID: basic data gives "Data" and Linux swap gives "Linux
    // swap".
    EXPECT_EQ(take(data->getTypeName()), "Data");
    EXPECT_EQ(take(swap->getTypeName()), "Linux swap");
}

namespace {

// These detection callbacks stand for the sectors each driver type reads. detectFour depends on
// the sector size: 2048 / 512 = 4.
int detectOne(int) { return 1; }
int detectTwo(int) { return 2; }
int detectFour(int sectorSize) { return 2048 / sectorSize; }

}  // namespace

// The boot area of a FAT partition is the largest of the three FAT kinds'.
TEST_F(PartitionTest, BootAreaByFilesystemFamily)
{
    // Callbacks in kinds order: FAT12 1, FAT16 2, FAT32 1, NTFS 1 and ext2 2048 divided by the
    // sector size.
    const int kinds[] = { kDriverFat12, kDriverFat16, kDriverFat32, kDriverNtfs, kDriverExt2 };
    DriverManager::DetectionSectorCallback counts[] = { detectOne, detectTwo, detectOne,
                                                        detectOne, detectFour };
    for (int i = 0; i < 5; ++i)
        DriverManager::registerDriverType(kinds[i], { nullptr, counts[i], nullptr });
    // FAT types 0x0C and 0x01 take the largest count of FAT12, FAT16 and FAT32, which is 2, with
    // boot type 9. NTFS 0x07 gives 1, also with 9. ext2 0x83 gives 4 with 10. Swap and extended
    // types give 0 and 0.
    static const struct { uint8_t type; int bootType; uint64_t count; } cases[] = {
        { 0x0C, 9, 2 }, { 0x01, 9, 2 }, { 0x07, 9, 1 }, { 0x83, 10, 4 }, { 0x82, 0, 0 },
        { 0x05, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Partition_MBR* p = mbr(1, c.type, 2048, 1000);
        int bootType = -1;
        // The sentinels show that getBootAreaSize writes both outputs, even when there is no boot
        // area.
        uint64_t count = 99;
        p->getBootAreaSize(&bootType, &count);
        EXPECT_EQ(bootType, c.bootType);
        EXPECT_EQ(count, c.count);
        made.pop_back();
        p->release(0);
    }
    // The callbacks are cleared because registration is process-wide and would reach later tests.
    for (int kind : kinds)
        DriverManager::registerDriverType(kind, { nullptr, nullptr, nullptr });
}

namespace {

// Takes the list and deletes each stream after describing it, as filesystem type, then s or d for
// the same-description flag, then sector count.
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

}  // namespace

// Save streams of a partition: the whole partition while it can be opened,
// or the one stream "filesystem=" names; restore onto itself.
TEST_F(PartitionTest, StreamsOfAPartition)
{
    // The three stream kinds a partition can choose from must be registered before any streams are
    // built.
    registerFluxBlocComplet();
    registerFluxPremiersSecteurs();
    registerFluxTablePartitions();
    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(runCommand("truncate -s 1M '" + image + "'"), 0);
    Disque_Etendu* imageDisk = openImageDisk(image, 202);
    Partition_MBR* p = new Partition_MBR(imageDisk, 1, makeEntry(1, 0, 0x83, 100, 50), nullptr);
    // One stream covers the whole partition: filesystem type 0, same description, 50 sectors.
    EXPECT_EQ(describeStreams(p->buildSaveStreams(nullptr)), "0/s/50 ");
    // Building the save streams leaves the partition closed afterwards.
    EXPECT_FALSE(p->isOpened());

    FakeSupportOptions options;
    // Setting filesystem to 0 names that stream, and the selected flag reports the choice.
    // Resetting it to -1 keeps the choice from reaching the rest of the test.
    options.filesystem = 0;
    bool selected = false;
    EXPECT_EQ(describeStreams(p->buildSaveStreams(&selected)), "0/s/50 ");
    EXPECT_TRUE(selected);
    options.filesystem = -1;

    EnTete::T_Header header = {};
    // The header is filled from the partition's own description, so the restore targets the same
    // partition it came from.
    p->fillHeaderDescription(&header);
    const char* error = "unset";
    EXPECT_EQ(describeStreams(p->buildRestoreStreams(&header, nullptr, nullptr, &error)),
              "0/s/50 ");
    // An accepted restore sets error to null, replacing the "unset" sentinel.
    EXPECT_EQ(error, nullptr);

    // A partition whose device node cannot be locked offers no stream that
    // needs it open, and a restore reports why.
    Partition_MBR* locked = new Partition_MBR(imageDisk, 2, makeEntry(2, 0, 0x83, 200, 50),
                                              nullptr);
    // A node that does not exist cannot be locked, so the partition cannot be opened.
    locked->addName(scratch.file("missing").c_str(), true);
    EXPECT_EQ(describeStreams(locked->buildSaveStreams(nullptr)), "");
    locked->fillHeaderDescription(&header);
    EXPECT_EQ(describeStreams(locked->buildRestoreStreams(&header, nullptr, nullptr, &error)), "");
    // The restore gives a reason, and it is not the generic "backup not managed" message.
    EXPECT_NE(error, nullptr);
    EXPECT_NE(error, messageText(msgSupportBackupNotManaged));
    locked->release(0);
    p->release(0);
    imageDisk->release(0);
}
