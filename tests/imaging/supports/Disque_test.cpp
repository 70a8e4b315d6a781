// Hard disks: the disk of the machine by number with its partitions' device
// names, size probing, the geometry agreed by the table, the CHS check of a
// standard disk, children chosen by the options, texts and the close after
// writes.
#include "imaging/supports/Disque.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <vector>

#include "imaging/supports/ChsRules.h"
#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/Disque_Standard.h"
#include "imaging/supports/HostDisks.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/FakeDeviceCalls.h"
#include "support/FakeSupportOptions.h"
#include "support/ImageDisk.h"
#include "support/TestPaths.h"

namespace {

// Turns a heap text from a support into a std::string and frees it, so each getText or complete
// result is compared and released in one step; a null result becomes "(null)", which is how a text
// kind with no text (kind 15 below) is checked.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// Writes each geometry of the list as "{origin sectorsPerTrack heads}", one after another, so a
// list of {0,63,256} then {1,63,254} reads "{0 63 256}{1 63 254}" and a whole list is checked with
// one string.
std::string geometries(const Support_Bloc::T_GeometryList& list)
{
    std::string text;
    for (size_t i = 0; i < list.getSize(); ++i)
        text += "{" + std::to_string(list[i].origin) + " " + std::to_string(list[i].sectorsPerTrack) +
                " " + std::to_string(list[i].heads) + "}";
    return text;
}

class DiskTest : public ::testing::Test
{
protected:
    // Runs before every test, so each test starts from the disk lists installed here and not from
    // what an earlier test left.
    void SetUp() override { installFakeDiskLists(); }

    // Builds an image in the scratch directory with craftImage, named after the command that
    // describes it; a failed build is recorded as a test failure, but the path is still returned,
    // so the caller's own asserts then fail on it.
    std::string crafted(const std::string& command)
    {
        std::string image = scratch.file(command + ".img");
        EXPECT_EQ(craftImage(command, image), 0);
        return image;
    }

    // An image with sfdisk's layout of two primaries and two logicals.
    std::string sfdiskImage()
    {
        // 64 MiB is 131072 sectors of 512 bytes, which leaves room for the extended partition that
        // ends at 12288 + 40960 = 53248.
        std::string image = scratch.file("sfdisk.img");
        EXPECT_EQ(runCommand("truncate -s 64M '" + image + "'"), 0);
        // The script gives a type 83 primary at 2048, a type 5 extended at 12288 and a type 7
        // logical at 14336 inside it; sfdisk numbers them 1, 2 and 5, so nodes 1 and 5 exist below
        // and the middle child has no node.
        EXPECT_EQ(runCommand("printf 'label: dos\\nstart=2048, size=8192, type=83\\n"
                             "start=12288, size=40960, type=5\\nstart=14336, size=8192, type=7\\n' "
                             "| sfdisk -q '" + image + "' >/dev/null"),
                  0);
        return image;
    }

    // Each test sets the fields of this object to decide what the disk code finds: mapped devices,
    // answers, existing nodes, glob matches and read-only devices. Tests then read back its
    // recorded requests.
    FakeDeviceCalls calls;
    // Holds the images that each test writes for itself.
    ScratchDirectory scratch;
};

}  // namespace

// Disk 0 of the machine's list, opened on an image in its place.
TEST_F(DiskTest, DiskOfTheMachineByNumber)
{
    std::string image = sfdiskImage();
    // Opening the node /dev/sdzz opens the sfdisk image in its place.
    calls.mapDevice("/dev/sdzz", image);
    // 64 << 20 is 67108864 bytes, the image's own size, which the text of kind 1 shows as 64.00
    // MB.
    calls.answers.sizeBytes = 64 << 20;
    calls.answers.geometry = { 0, 0, 0, 0 };
    calls.existing = { "/dev/sdzz1", "/dev/sdzz5" };
    // The glob also returns sdzza and the bare disk node, but the names checked below hold only
    // the disk's own node and its numbered partition nodes.
    calls.globMatches = { "/dev/sdzz1", "/dev/sdzz5", "/dev/sdzza", "/dev/sdzz" };

    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(disk->isWritable());
    // Its own node, then the partitions' nodes that the glob found.
    ASSERT_EQ(disk->getNames().getSize(), 3u);
    EXPECT_STREQ(disk->getNames()[0], "/dev/sdzz");
    // isOwnName separates the disk's own node at index 0 from its partitions' nodes.
    EXPECT_TRUE(disk->isOwnName(0));
    EXPECT_STREQ(disk->getNames()[1], "/dev/sdzz1");
    EXPECT_FALSE(disk->isOwnName(1));
    EXPECT_STREQ(disk->getNames()[2], "/dev/sdzz5");
    EXPECT_EQ(take(disk->getText(1)), "Disk number 0 (sdzz) (64.00 MB, extended access)");
    // sfdisk's CHS ends do not agree; the system reports no geometry:
    // 256 heads are taken, 254 offered.
    EXPECT_EQ(geometries(disk->listGeometries()), "{0 63 256}{1 63 254}");

    // The live disk is shared.
    EXPECT_EQ(openDiskByIndex(0), disk);
    // The second open returned this same object with one more use; this release gives that use
    // back and keeps the first open's use until the end of the test.
    disk->release(0);

    // With no selection flag every partition is a child, in table order: 1, the extended 2 and the
    // logical 5.
    Support_Bloc::T_SupportList children = disk->listChildren(nullptr);
    ASSERT_EQ(children.getSize(), 3u);
    Partition* first = static_cast<Partition*>(children[0]);
    // hostDeviceName gives the node name without /dev/, and only when such a node exists.
    EXPECT_STREQ(first->hostDeviceName(), "sdzz1");
    EXPECT_EQ(static_cast<Partition*>(children[1])->hostDeviceName(), nullptr);   // no node 2
    EXPECT_STREQ(static_cast<Partition*>(children[2])->hostDeviceName(), "sdzz5");
    // Each listed child is released, so no partition entry outlives the test.
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->release(0);

    // A disk that a stream writes is not offered again.
    disk->acquire(SupportBlocManager::kWrite);
    // While a write use is held, asking for disk 0 gives nothing instead of the shared object.
    EXPECT_EQ(openDiskByIndex(0), nullptr);
    // The write use goes first, then the test's own open use, which leaves no use at all.
    disk->release(SupportBlocManager::kWrite);
    disk->release(0);
    // Expecting getEntryCount(), one past the last entry, checks that the last release took disk 0
    // out of the manager.
    EXPECT_EQ(SupportBlocManager::findSupport(
                  Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityDisk, 0)),
              SupportBlocManager::getEntryCount());
}

TEST_F(DiskTest, ReadOnlyDeviceGivesADiskThatCannotBeWritten)
{
    std::string image = sfdiskImage();
    calls.mapDevice("/dev/sdzz", image);
    // Marking the node read-only gives a disk whose isWritable is false.
    calls.readOnly = { "/dev/sdzz" };
    calls.answers.sizeBytes = 64 << 20;
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(disk->isWritable());
    std::vector<unsigned char> sector(512);
    // Sector 0 is put inside the write window first, so the refused write below is tied to the
    // read-only device and not to the window.
    disk->setWriteWindow(0, 1);
    EXPECT_FALSE(disk->writeSectorsChecked(0, 1, sector.data(), nullptr, true));
    disk->release(0);

    // A disk number with no device gives nothing.
    EXPECT_EQ(openDiskByIndex(1), nullptr);
}

TEST_F(DiskTest, ProbingASectorCount)
{
    std::string image = scratch.file("probe.img");
    ASSERT_EQ(runCommand("truncate -s 10000K '" + image + "'"), 0);   // 20000 sectors
    // Disk number 200 on the image reports 15000 sectors, fewer than the image's 20000, so probing
    // has room to grow it.
    Disque_Etendu* disk = openImageDisk(image, 200, 15000);
    ASSERT_NE(disk, nullptr);
    // Asking for the count the disk already has gives false.
    EXPECT_FALSE(disk->trySectorCount(15000));
    // 20000 is exactly the image's size, so it is accepted, and both the count and the geometry's
    // diskSectorCount take it.
    EXPECT_TRUE(disk->trySectorCount(20000));
    EXPECT_EQ(disk->getSectorCount(), 20000u);
    EXPECT_EQ(disk->getGeometry().diskSectorCount, 20000u);
    EXPECT_FALSE(disk->trySectorCount(20001));     // beyond the image: kept
    EXPECT_EQ(disk->getSectorCount(), 20000u);
    EXPECT_TRUE(disk->trySectorCount(10));          // smaller: no read
    EXPECT_EQ(disk->getSectorCount(), 10u);
    // setSectorCount sets the count without probing, which puts it just below the boundary that
    // the next try crosses.
    disk->setSectorCount(16000000);
    EXPECT_FALSE(disk->trySectorCount(17000000));   // across 16,515,071
    EXPECT_EQ(disk->getSectorCount(), 16000000u);
    disk->release(0);
}

// The size test grows a disk reported too small to hold its partition.
TEST_F(DiskTest, SizeTestGrowsTheDiskToItsPartitions)
{
    std::string image = crafted("fits");   // 20000 sectors, partition to the end
    FakeSupportOptions options;
    // The disk reports 18000 of the image's 20000 sectors, so the partition that runs to the
    // image's end lies past the disk and no child is listed.
    Disque_Etendu* disk = openImageDisk(image, 200, 18000);
    EXPECT_EQ(disk->getSectorCount(), 18000u);
    EXPECT_EQ(disk->listChildren(nullptr).getSize(), 0u);   // past the end
    disk->release(0);

    // With testDiskSize set, the next open grows the count to the 20000 sectors the image holds,
    // and the partition then fits.
    options.testDiskSize = true;
    disk = openImageDisk(image, 200, 18000);
    EXPECT_EQ(disk->getSectorCount(), 20000u);
    Support_Bloc::T_SupportList children = disk->listChildren(nullptr);
    EXPECT_EQ(children.getSize(), 1u);
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->release(0);
    disk->release(0);
}

TEST_F(DiskTest, GeometryAgreedByThePartitionTable)
{
    static const struct {
        const char* image;
        int heads, sectors;        // heads_sectors= (-1: not given)
        uint64_t wantHeads;
        const char* geometries;
    } cases[] = {
        { "chs16", -1, -1, 16, "{0 63 16}{3 63 16}" },
        { "chs16", 32, 32, 16, "{0 63 16}{3 63 16}" },   // the table wins
        { "chs-disagree", -1, -1, 255, "{0 63 255}" },
        { "chs-disagree", 32, 32, 32, "{0 32 32}" },
    };
    // The heads and sectors of this options object are changed for each case before the open reads
    // them.
    FakeSupportOptions options;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + std::to_string(c.heads));
        options.heads = c.heads;
        options.sectors = c.sectors;
        // crafted runs again for each case and rebuilds the image.
        Disque_Etendu* disk = openImageDisk(crafted(c.image), 200);
        ASSERT_NE(disk, nullptr);
        // chs16 keeps 16 heads whatever the options give; chs-disagree takes 255 heads by default
        // and the options' 32 heads when they are given.
        EXPECT_EQ(disk->getHeads(), c.wantHeads);
        // lastHead counts from 0, one less than the head count.
        EXPECT_EQ(disk->getGeometry().lastHead, c.wantHeads - 1);
        uint64_t cylinder = disk->getHeads() * disk->getSectorsPerTrack();
        // The cylinder count is the 100 * 16 * 63 = 100800 sectors divided by heads * sectors and
        // rounded up: 16 * 63 = 1008 gives 100, 255 * 63 = 16065 gives 7 (about 6.27), and 32 * 32
        // = 1024 gives 99.
        EXPECT_EQ(disk->getCylinders(), (100 * 16 * 63 + cylinder - 1) / cylinder);
        // With the system reporting no geometry, listGeometries offers only what the table or the
        // options gave; the answer is turned back on before the next case.
        calls.answers.geometryOk = false;   // no geometry from the system
        EXPECT_EQ(geometries(disk->listGeometries()), c.geometries);
        calls.answers.geometryOk = true;
        disk->release(0);
    }
}

// A partition that a stream writes, or that shares a name with a support
// being written, is not offered.
TEST_F(DiskTest, BusyPartitionsAreLeftOut)
{
    // The two-extended image has seven partitions, as the unselected listing in the next test
    // shows.
    Disque_Etendu* disk = openImageDisk(crafted("two-extended"), 200);
    // The partition found here holds a use that is released at the end, after the write use.
    Partition* written = disk->findPartition(3, 0, nullptr);
    ASSERT_NE(written, nullptr);
    // A write use marks the partition as written by a stream.
    written->acquire(SupportBlocManager::kWrite);
    Support_Bloc::T_SupportList children = disk->listChildren(nullptr);
    // Six of the seven partitions are offered, and only the written one is left out.
    EXPECT_EQ(children.getSize(), 6u);
    for (size_t i = 0; i < children.getSize(); ++i) {
        EXPECT_NE(children[i], written);
        children[i]->release(0);
    }
    // The write use is released before the use that findPartition gave, and the disk goes last.
    written->release(SupportBlocManager::kWrite);
    written->release(0);
    disk->release(0);
}

TEST_F(DiskTest, ChildrenChosenByTheOptions)
{
    FakeSupportOptions options;
    Disque_Etendu* disk = openImageDisk(crafted("two-extended"), 200);
    // mainPart -1 chooses nothing; the other pairs name a partition by main and logical number,
    // and (3, 0) picks partition 3 itself.
    static const struct { int mainPart, extPart; bool selected; uint32_t number; } cases[] = {
        { -1, 0, false, 0 },
        { 2, 2, true, 8 },
        { 3, 0, true, 3 },
        { 4, 0, true, 0 },    // not on the disk: nothing, but chosen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mainPart) + "." + std::to_string(c.extPart));
        options.mainPart = c.mainPart;
        options.extPart = c.extPart;
        // The flag starts opposite to the expected value, so the check proves that listChildren
        // wrote it.
        bool selected = !c.selected;
        Support_Bloc::T_SupportList children = disk->listChildren(&selected);
        EXPECT_EQ(selected, c.selected);
        // Without a choice, all seven children come back.
        if (!c.selected) {
            EXPECT_EQ(children.getSize(), 7u);
        } else if (c.number == 0) {
            EXPECT_EQ(children.getSize(), 0u);
        } else {
            ASSERT_EQ(children.getSize(), 1u);
            EXPECT_EQ(static_cast<Partition*>(children[0])->getNumber(), c.number);
        }
        for (size_t i = 0; i < children.getSize(); ++i)
            children[i]->release(0);
    }
    // On this image, main 1 with logical 2 is partition number 6, while main 2 with logical 2 was
    // number 8 above.
    Partition* found = disk->findPartition(1, 2, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getNumber(), 6u);
    found->release(0);
    disk->release(0);
}

TEST_F(DiskTest, DescriptionsOfTwoDisks)
{
    // The geometry of a 100000-sector image is the disk's own description; each saved one is
    // compared to it.
    Disque::T_Geometry own = imageGeometry(100000);
    static const struct {
        const char* what;
        uint64_t lastHead, sectorsPerTrack, count;
        uint16_t bytesPerSector;
        uint8_t accessKind;
        uint64_t lastCylinder;
        bool same, accepts;
    } cases[] = {
        { "equal", 254, 63, 100000, 512, 0, 6, true, true },
        { "other cylinders", 254, 63, 100000, 512, 0, 99, true, true },
        { "smaller saved disk", 254, 63, 90000, 512, 0, 6, false, true },
        { "larger saved disk", 254, 63, 100001, 512, 0, 6, false, false },
        { "other heads", 15, 63, 100000, 512, 0, 6, false, false },
        { "other sectors", 254, 32, 100000, 512, 0, 6, false, false },
        { "other sector size", 254, 63, 100000, 4096, 0, 6, false, false },
        { "CHS access", 254, 63, 100000, 512, 1, 6, false, false },
    };
    // Built directly with no device handle, so no device is opened and only descriptions are
    // compared.
    Disque_Etendu* disk = new Disque_Etendu(200, 0, noDeviceHandle(), own);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the disk's own description and changes six of its fields.
        Disque::T_Geometry saved = own;
        saved.lastHead = c.lastHead;
        saved.sectorsPerTrack = c.sectorsPerTrack;
        saved.diskSectorCount = c.count;
        saved.bytesPerSector = c.bytesPerSector;
        saved.accessKind = c.accessKind;
        saved.lastCylinder = c.lastCylinder;
        // A differing lastCylinder alone still counts as the same. A saved disk of 90000 sectors
        // is accepted without being the same, but 100001 sectors is refused, as is any other
        // heads, sectors per track, sector size or accessKind.
        EXPECT_EQ(disk->isSameDescription(saved), c.same);
        EXPECT_EQ(disk->acceptsDescription(saved), c.accepts);
    }
    disk->release(0);
}

TEST_F(DiskTest, Texts)
{
    // 40960 sectors of 512 bytes make 20.00 MB. Built with no device, the disk has no node name,
    // so the parentheses in kind 1 are empty.
    Disque_Etendu* disk = new Disque_Etendu(7, 0, noDeviceHandle(), imageGeometry(40960));
    EXPECT_EQ(take(disk->getText(0)), "Disk 7");
    EXPECT_EQ(take(disk->getText(1)), "Disk number 7 () (20.00 MB, extended access)");
    EXPECT_EQ(take(disk->getText(2)), "disk");
    EXPECT_EQ(take(disk->getText(4)), "  7 | disk                   |         ");
    EXPECT_EQ(take(disk->getText(6)), "Disk number:   7.");
    EXPECT_EQ(take(disk->getText(7)), "Source element choice");
    EXPECT_EQ(take(disk->getText(15)), "(null)");
    // Kind 3 is checked on its first 43 characters only.
    EXPECT_EQ(take(disk->getText(3)).substr(0, 43), "  7 | disk                   |          |  ");
    EnTete::T_Header header = {};
    // For this disk the call returns 1, writes the disk number and copies the first 38 bytes of
    // the geometry into diskDescription.
    EXPECT_EQ(disk->fillHeaderDescription(&header), 1);
    EXPECT_EQ(header.diskNumber, 7);
    EXPECT_EQ(memcmp(&header.diskDescription, &disk->getGeometry(), 38), 0);
    disk->release(0);

    // Standard disk number 8 with 3 extra cylinders; its kind 1 text has no node parentheses and
    // says standard access.
    Disque_Standard* standard = new Disque_Standard(8, imageGeometry(40960), 3);
    EXPECT_EQ(take(standard->getText(1)), "Disk number 8 (20.00 MB, standard access)");
    // With 255 heads and 63 sectors per track, sector 16132 lies in cylinder 16132 / 16065 = 1
    // with 67 left over. Then 67 / 63 gives head 1 with 4 left, and the sector is 4 + 1 = 5, so
    // the address is "1/1/5".
    EXPECT_EQ(take(standard->sectorAddressText(255 * 63 + 63 + 4)), "1/1/5");
    EXPECT_EQ(standard->fillHeaderDescription(&header), 1);
    // auxiliaryByte carries the extra cylinders given to the constructor, 3 here.
    EXPECT_EQ(header.auxiliaryByte, 3);
    standard->release(0);
}

namespace {

// A standard disk whose sectors are in memory, as the simulated standard
// disk's are.
class MemoryStandardDisk : public Disque_Standard
{
public:
    // Disk number 210, whose sectors live in data: 512 zero bytes for each of the geometry's
    // diskSectorCount sectors.
    MemoryStandardDisk(const T_Geometry& geometry, uint8_t extraCylinders)
        : Disque_Standard(210, geometry, extraCylinders),
          data((size_t)geometry.diskSectorCount * 512, 0)
    {
    }
    // Serves each read by copying from data at first * 512 and reports success every time; the
    // error callback is unused.
    bool readSectors(uint64_t first, uint32_t count, void* buffer, ErrorCallback) override
    {
        memcpy(buffer, &data[first * 512], (size_t)count * 512);
        return true;
    }
    // Writes an MBR entry with its CHS values as given.
    void setEntry(int slot, uint8_t type, T_Chs start, T_Chs end, uint32_t first, uint32_t count)
    {
        // Slot entries sit at byte 446 + 16 * slot of sector 0, so slot 1 begins at 462.
        unsigned char* e = &data[446 + 16 * slot];
        // Byte 1 is the start head, bytes 2-3 the packed sector and cylinder (low byte first) and
        // byte 4 the type; bytes 5-7 repeat the layout for the end.
        e[1] = start.head;
        uint16_t word = packChsCylinderSector(start.sector, start.cylinder);
        e[2] = (unsigned char)word;
        e[3] = (unsigned char)(word >> 8);
        e[4] = type;
        e[5] = end.head;
        word = packChsCylinderSector(end.sector, end.cylinder);
        e[6] = (unsigned char)word;
        e[7] = (unsigned char)(word >> 8);
        // Bytes 8-11 hold the first sector and bytes 12-15 the count, both copied in host byte
        // order.
        memcpy(e + 8, &first, 4);
        memcpy(e + 12, &count, 4);
        // The signature bytes at 510-511 are written on every call, so any table set up through
        // setEntry carries them.
        data[510] = 0x55;
        data[511] = 0xAA;
    }
    // The whole disk in memory; sector 0 holds the table that setEntry writes.
    std::vector<unsigned char> data;
};

}  // namespace

// A disk reported with 1000 cylinders on which the size test found two
// more: partitions may run into them by whole cylinders only.
TEST_F(DiskTest, StandardDiskChecksTheChsOfItsPartitions)
{
    // Small tracks keep the disk in memory small.
    const uint32_t kCylinder = 2 * 4;
    // 2 heads of 4 sectors make a cylinder of 8 sectors, and 1002 cylinders make 8016 sectors.
    Disque::T_Geometry geometry = {};
    geometry.lastHead = 1;
    geometry.sectorsPerTrack = 4;
    geometry.lastCylinder = 1001;
    geometry.diskSectorCount = 1002 * kCylinder;
    geometry.bytesPerSector = 512;
    // accessKind 1 is the kind that the descriptions test labels CHS access.
    geometry.accessKind = 1;
    // With 2 heads and 4 sectors per track, the start (0,1,1) is sector (0 * 2 + 1) * 4 + 0 = 4
    // and the end (999,1,4) is (999 * 2 + 1) * 4 + 3 = 7999, so the entry covers 7999 - 4 + 1 =
    // 7996 sectors.
    const uint32_t chsSize = 1000 * kCylinder - 4;   // CHS (0,1,1) to (999,1,4)
    const struct {
        const char* what;
        uint32_t first;
        uint32_t count;
        int extraCylinders;      // -1: refused
    } cases[] = {
        { "exact", 4, chsSize, 0 },
        { "two cylinders more", 4, chsSize + 2 * kCylinder, 2 },
        { "one cylinder more", 4, chsSize + kCylinder, 1 },
        { "part of a cylinder more", 4, chsSize + kCylinder - 1, -1 },
        { "three cylinders more", 4, chsSize + 3 * kCylinder, -1 },
        { "start elsewhere", 5, chsSize, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh disk with 2 extra cylinders beyond the 1000 of the CHS values.
        MemoryStandardDisk* disk = new MemoryStandardDisk(geometry, 2);
        // The CHS ends stay fixed at cylinder 999, while the case changes the start sector and the
        // count.
        disk->setEntry(0, 0x83, { 1, 1, 0 }, { 1, 4, 999 }, c.first, c.count);
        bool validTable = false;
        Disque::T_PartitionList partitions =
            disk->readPartitionTable(nullptr, &validTable, nullptr, nullptr, false);
        // A case is refused when the count runs into part of a cylinder, runs past the 2 extra
        // cylinders, or starts at sector 5 against the CHS start 4. The entry is then dropped and
        // the table marked invalid.
        if (c.extraCylinders < 0) {
            EXPECT_EQ(partitions.getSize(), 0u);
            EXPECT_FALSE(validTable);
        } else {
            ASSERT_EQ(partitions.getSize(), 1u);
            EXPECT_TRUE(validTable);
            // An accepted count equals the CHS span plus 0, 1 or 2 whole cylinders of 8 sectors.
            // The partition records that number, and its end cylinder moves from 999 by the same
            // amount, up to the last cylinder 1001.
            EXPECT_EQ(partitions[0]->getExtraCylinders(), c.extraCylinders);
            EXPECT_EQ(partitions[0]->getEntry().endCylinder, 999 + c.extraCylinders);
        }
        // Gives back the partitions that readPartitionTable created.
        releasePartitions(&partitions);
        disk->release(0);
    }
}

// An extended partition that the CHS values cannot reach goes with its
// logical partitions; the others stay.
TEST_F(DiskTest, StandardDiskDropsAnUnreachableExtendedPartitionWithItsLogicals)
{
    // 16 heads of 63 sectors make a cylinder of 1008 sectors, and the disk has 100 cylinders.
    const uint32_t kCylinder = 16 * 63;
    Disque::T_Geometry geometry = {};
    geometry.lastHead = 15;
    geometry.sectorsPerTrack = 63;
    geometry.lastCylinder = 99;
    geometry.diskSectorCount = 100 * kCylinder;
    geometry.bytesPerSector = 512;
    geometry.accessKind = 1;
    MemoryStandardDisk* disk = new MemoryStandardDisk(geometry, 0);
    // The primary runs from head 1 of cylinder 0 to the end of cylinder 9: sector 63 for 10 * 1008
    // - 63 = 10017 sectors, the "63+10017" of the expected text.
    disk->setEntry(0, 0x83, { 1, 1, 0 }, { 15, 63, 9 }, 63, 10 * kCylinder - 63);
    // Extended from cylinder 10 to 19, but one sector too long.
    disk->setEntry(1, 0x05, { 0, 1, 10 }, { 15, 63, 19 }, 10 * kCylinder, 10 * kCylinder + 1);
    // Its record: a logical partition filling cylinder 10 after a track.
    unsigned char* ebr = &disk->data[(size_t)10 * kCylinder * 512];
    uint16_t word = packChsCylinderSector(1, 10);
    // The entry's bytes are boot flag 0, start head 1, the packed sector 1 of cylinder 10, type 83
    // and end head 15. The end sector and cylinder are set next, and 63 at bytes 8-11 is the start
    // relative to the record.
    unsigned char logical[16] = { 0, 1, (unsigned char)word, (unsigned char)(word >> 8), 0x83,
                                  15, 0, 0, 63, 0, 0, 0, 0, 0, 0, 0 };
    word = packChsCylinderSector(63, 10);
    logical[6] = (unsigned char)word;
    logical[7] = (unsigned char)(word >> 8);
    // 1008 - 63 = 945 sectors: the rest of cylinder 10 after its first track.
    uint32_t count = kCylinder - 63;
    memcpy(logical + 12, &count, 4);
    memcpy(ebr + 446, logical, 16);
    ebr[510] = 0x55;
    ebr[511] = 0xAA;

    // Starts true, so the check shows that the read set it to false.
    bool validTable = true;
    Disque::T_PartitionList partitions =
        disk->readPartitionTable(nullptr, &validTable, nullptr, nullptr, false);
    // Only the primary remains. The extended partition has 10081 sectors where its CHS ends allow
    // 10080, so it is dropped together with its logical partition.
    EXPECT_EQ(describePartitions(partitions), "1 1.0 63+10017 83;");
    EXPECT_FALSE(validTable);
    releasePartitions(&partitions);
    disk->release(0);
}

// Closing a disk that was written waits a second and asks the kernel to
// read the table again; a disk only read is closed without either.
TEST_F(DiskTest, CloseAsksForATableReadOnlyAfterWrites)
{
    std::string image = scratch.file("close.img");
    // A 1 MiB image, enough for a disk that is only opened, optionally completed, and closed.
    ASSERT_EQ(runCommand("truncate -s 1M '" + image + "'"), 0);
    static const struct { bool complete; bool reread; } cases[] = {
        { false, false },
        { true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.complete);
        // Cleared for each case, so only the requests of this open and release are counted.
        calls.requests.clear();
        Disque_Etendu* disk = openImageDisk(image, 200);
        // Only the second case calls complete(); its heap result, or null, is freed at once.
        if (c.complete)
            free(disk->complete());
        disk->release(0);
        bool flushed = false, reread = false;
        // Scans every recorded ioctl request: BLKFLSBUF is expected in both cases, BLKRRPART only
        // after complete().
        for (unsigned long request : calls.requests) {
            flushed = flushed || request == BLKFLSBUF;
            reread = reread || request == BLKRRPART;
        }
        EXPECT_TRUE(flushed);
        EXPECT_EQ(reread, c.reread);
    }
}

TEST_F(DiskTest, EnumerationAndTheDiskTheOptionsName)
{
    std::string image = sfdiskImage();
    calls.mapDevice("/dev/sdzz", image);
    calls.answers.sizeBytes = 64 << 20;

    Support_Bloc::T_SupportList all;
    // With a null flag, enumerateDisks lists every disk of the machine: here the one mapped disk.
    enumerateDisks(all, nullptr);
    ASSERT_EQ(all.getSize(), 1u);
    all[0]->release(0);

    FakeSupportOptions options;
    static const struct { int disk; bool selected; size_t count; } cases[] = {
        { -1, false, 0 }, { 0, true, 1 }, { 5, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        options.disk = c.disk;
        Support_Bloc::T_SupportList chosen;
        bool selected = false;
        enumerateDisks(chosen, &selected);
        EXPECT_EQ(selected, c.selected);
        ASSERT_EQ(chosen.getSize(), c.count);
        for (size_t i = 0; i < chosen.getSize(); ++i) {
            // Only the case of disk 0 lists a disk, so the options record a single setDisk call
            // with 0.
            chosen[i]->applyOptions();
            chosen[i]->release(0);
        }
    }
    EXPECT_EQ(options.setDiskCalls, std::vector<int>{ 0 });
}
