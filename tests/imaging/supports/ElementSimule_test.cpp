// Tests of the element simulated from a backup: which backups can be
// simulated for which use and as what support; a compressed whole-disk
// backup of an sfdisk image read back at random after one mapping pass
// (partitions as sfdisk lists them, sectors as the image holds them); an
// MBR-only backup without partitions; the simulated device's boot values
// from mkfs.fat boot sectors (python reads the oracle bytes); the set's
// files handed to the resident driver's list.
#include "imaging/supports/ElementSimule.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "host/TransferLimits.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/streams/FluxOctetStateList.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/supports/Disquette.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/PartitionGPTSimulated.h"
#include "imaging/supports/PeripheriqueDosSimulated.h"
#include "imaging/supports/RawFiles.h"
#include "imaging/supports/SimulFileList.h"
#include "support/BackupRoundTrip.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FatBootParameters.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/StreamPump.h"
#include "support/TestPaths.h"

namespace {

// Turns a heap C string from the code under test into a std::string and frees it with free(), so
// the caller's pointer must not be used again; a null pointer becomes "(null)" so failure messages
// still print.
std::string take(char* text)
{
    std::string result = text != nullptr ? text : "(null)";
    free(text);
    return result;
}

// Builds a zeroed header with 255 heads (lastHead 254), 100 cylinders (lastCylinder 99) and 63
// sectors per track, so 255 * 100 * 63 = 1606500 matches diskSectorCount; the partition starts at
// 16065 = 255 * 63, one whole cylinder in, and spans 32130 sectors, two cylinders.
EnTete::T_Header savedHeader(int supportType, int filesystemType)
{
    EnTete::T_Header header;
    // Zeroing every byte, padding included, keeps later byte-for-byte comparisons of headers
    // independent of stack contents.
    memset(&header, 0, sizeof header);
    header.supportType = (uint8_t)supportType;
    header.filesystemType = (uint8_t)filesystemType;
    header.diskDescription.lastHead = 254;
    header.diskDescription.lastCylinder = 99;
    header.diskDescription.sectorsPerTrack = 63;
    header.diskDescription.diskSectorCount = 1606500;
    header.diskDescription.bytesPerSector = 512;
    header.partitionDescription.mainNumber = 2;
    header.partitionDescription.partitionType = 0x06;
    header.partitionDescription.firstSector = 16065;
    header.partitionDescription.sectorCount = 32130;
    return header;
}

// Which backups can be simulated, for exploring and copying or for the
// resident driver, and as which support.
TEST(ElementSimule, BackupsThatCanBeSimulated)
{
    // Each case gives the saved support and filesystem types, whether the element is built for the
    // resident driver, whether construction must report failure, the support kind expected (-1 for
    // none) and the sector count: 32130 for the partition kinds, 1606500 for the others.
    static const struct {
        const char* name;
        int supportType, filesystemType;
        bool forDriver;
        bool failed;
        int supportKind;          // -1: no support
        uint64_t sectors;
    } cases[] = {
        { "MBR partition, FAT16", 0, 2, true, false, 0, 32130 },
        { "GPT partition, ext2, exploring", 4, 4, false, false, 4, 32130 },
        { "GPT partition, ext2, driver", 4, 4, true, true, 4, 32130 },
        { "disk, all sectors, exploring", 1, 0, false, false, 1, 1606500 },
        { "disk, all sectors, driver", 1, 0, true, true, -1, 1606500 },
        { "disk raw file, driver", 5, 0, true, true, -1, 1606500 },
        { "floppy, FAT12, driver", 2, 1, true, false, 2, 1606500 },
        { "device, FAT32, driver", 3, 3, true, false, 3, 1606500 },
        { "drive raw file, NTFS, exploring", 6, 5, false, false, 3, 1606500 },
        { "drive raw file, NTFS, driver", 6, 5, true, true, 3, 1606500 },
        { "disk, partition table, exploring", 1, 8, false, false, 1, 1606500 },
        { "disk, GPT table, exploring", 1, 11, false, false, 1, 1606500 },
        { "disk, first sectors, driver", 5, 7, true, true, -1, 1606500 },
        { "partition, boot sector", 0, 9, false, true, 0, 32130 },
        { "partition, superblock", 0, 10, false, true, 0, 32130 },
        { "unknown filesystem type", 0, 12, false, true, 0, 32130 },
        { "unknown support type", 7, 0, false, true, -1, 1606500 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnTete::T_Header header = savedHeader(c.supportType, c.filesystemType);
        // The flag starts opposite to the expected outcome, so the constructor must write it for
        // the check below to pass.
        bool failed = !c.failed;
        // With no backup stream the element is built only from the header.
        Simul::T_ElementSimule* element = new Simul::T_ElementSimule(nullptr, header, c.forDriver, &failed);
        EXPECT_EQ(c.failed, failed);
        EXPECT_EQ(c.sectors, element->getSectorCount());
        EXPECT_EQ(512u, element->getSectorSize());
        if (c.supportKind < 0) {
            EXPECT_EQ(nullptr, element->getSupport());
        } else {
            ASSERT_NE(nullptr, element->getSupport());
            EXPECT_EQ((uint32_t)c.supportKind, element->getSupport()->getIdentity().kind);
            EXPECT_EQ(c.sectors, element->getSupport()->getSectorCount());
        }
        // The sector map and the checkpoints exist exactly in the cases where construction
        // succeeded.
        EXPECT_EQ(!c.failed, element->getSectorMap() != nullptr);
        EXPECT_EQ(!c.failed, element->getCheckpoints() != nullptr);
        delete element;
    }
}

// The floppy format index follows the saved geometry; for example 18 sectors, 2 heads and 80
// cylinders at 512 bytes give 2880 sectors and format 3, while both 21/2/82 and 1024-byte sectors
// expect index 8.
TEST(ElementSimule, FloppyFormatOfTheSavedGeometry)
{
    static const struct {
        uint64_t sectorsPerTrack, heads, cylinders;
        uint16_t sectorSize;
        int format;
    } cases[] = {
        { 18, 2, 80, 512, 3 },
        { 9, 2, 40, 512, 0 },
        { 8, 1, 40, 512, 7 },
        { 21, 2, 82, 512, 8 },
        { 18, 2, 80, 1024, 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectorsPerTrack);
        EnTete::T_Header header = savedHeader(EnTete::kSupportFloppy, 1);
        header.diskDescription.sectorsPerTrack = c.sectorsPerTrack;
        // The header stores the last head and cylinder, so counts are reduced by one, as
        // savedHeader's 254 and 99 stand for 255 heads and 100 cylinders.
        header.diskDescription.lastHead = c.heads - 1;
        header.diskDescription.lastCylinder = c.cylinders - 1;
        header.diskDescription.bytesPerSector = c.sectorSize;
        // The total sector count is the product, for example 9 * 2 * 40 = 720 for the second case.
        header.diskDescription.diskSectorCount = c.sectorsPerTrack * c.heads * c.cylinders;
        bool failed = true;
        Simul::T_ElementSimule element(nullptr, header, true, &failed);
        EXPECT_FALSE(failed);
        Disquette* floppy = dynamic_cast<Disquette*>(element.getSupport());
        ASSERT_NE(nullptr, floppy);
        EXPECT_EQ(c.format, floppy->getFormatIndex());
        EXPECT_EQ(header.diskDescription.diskSectorCount, floppy->getSectorCount());
    }
}

// A simulated GPT partition is entry 1 of its table, with CHS addresses
// on the simulated geometry and the saved type GUID; a copy made from it
// describes the saved element.
TEST(ElementSimule, GptPartitionRecordAndSavedDescription)
{
    EnTete::T_Header header = savedHeader(EnTete::kSupportGptPartition, 3);
    const uint8_t guid[16] = { 0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                               0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7 };
    setHeaderPartitionTypeGuid(&header, guid);
    header.diskNumber = 0x80;
    header.auxiliaryByte = 3;
    bool failed = true;
    // Built for exploring, not for the driver, with no backup stream.
    Simul::T_ElementSimule element(nullptr, header, false, &failed);
    ASSERT_FALSE(failed);
    Partition_GPT* partition = dynamic_cast<Partition_GPT*>(element.getSupport());
    ASSERT_NE(nullptr, partition);
    const Partition::T_PartitionEntry& entry = partition->getEntry();
    EXPECT_EQ(1, entry.mainNumber);
    EXPECT_EQ(0, entry.extendedNumber);
    // 16065 is cylinder 1, head 0, sector 1; 48194 ends cylinder 2.
    EXPECT_EQ(1, entry.startCylinder);
    EXPECT_EQ(0, entry.startHead);
    EXPECT_EQ(1, entry.startSector);
    // The last sector is 16065 + 32130 - 1 = 48194 = 3 * 16065 - 1, the final sector of cylinder
    // 2, hence head 254 and sector 63.
    EXPECT_EQ(2, entry.endCylinder);
    EXPECT_EQ(254, entry.endHead);
    EXPECT_EQ(63, entry.endSector);
    EXPECT_EQ(0, memcmp(guid, partition->getTypeGuid(), 16));
    EXPECT_FALSE(partition->isWritable());

    EnTete::T_Header copy;
    // Filling the copy with 0xEE shows which bytes fillHeaderDescription writes: only the 69 bytes
    // from offset 33 must equal the saved header, and filesystemType must keep the fill value.
    memset(&copy, 0xEE, sizeof copy);
    EXPECT_EQ(EnTete::kSupportGptPartition, partition->fillHeaderDescription(&copy));
    EXPECT_EQ(0, memcmp(reinterpret_cast<const char*>(&header) + 33, reinterpret_cast<const char*>(&copy) + 33,
                        69));
    EXPECT_EQ(0xEE, copy.filesystemType);

    // Its disk, without element, reads and writes nothing.
    std::vector<unsigned char> sector(512);
    EXPECT_FALSE(partition->getDisk()->readSectors(0, 1, sector.data(), nullptr));
    EXPECT_FALSE(partition->getDisk()->writeSectors(0, 0, sector.data(), nullptr));
    // A zero-sector write on the partition succeeds, while a one-sector write fails because the
    // simulated partition is not writable.
    EXPECT_TRUE(partition->writeSectors(0, 0, sector.data(), nullptr));
    EXPECT_FALSE(partition->writeSectors(0, 1, sector.data(), nullptr));
    std::string line = take(partition->getText(1));
    // Text kind 1 must end with the 19-character mark "\nSimulated support.", which kind 0 never
    // carries.
    EXPECT_EQ("\nSimulated support.", line.substr(line.size() - 19)) << line;
    EXPECT_EQ(std::string::npos, take(partition->getText(0)).find("Simulated"));
}

// Only the streams of the saved type, of the partition table and of the
// MBR stay for a backup of the first sectors or the table; with the
// options' choice the first removal leaves nothing.
TEST(ElementSimule, StreamsThatABackupOfTheFirstSectorsOffers)
{
    // For each saved type, offered lists the filesystem types of the streams built on the
    // simulated disk and kept the types expected after filtering, in their original order;
    // selected stands for the options' choice.
    static const struct {
        const char* name;
        int savedType;
        bool selected;
        std::vector<int> offered, kept;
    } cases[] = {
        { "MBR backup", 6, false, { 0, 6, 7, 8, 9 }, { 6, 8 } },
        { "first sectors", 7, false, { 0, 6, 7, 8 }, { 6, 7, 8 } },
        { "GPT table", 11, false, { 11, 0, 8 }, { 11, 8 } },
        { "chosen by the options", 6, true, { 6, 0, 8 }, {} },
        { "chosen and all kept", 8, true, { 8, 6 }, { 8, 6 } },
        { "whole disk: no filter", 0, false, { 0, 6, 7, 1 }, { 0, 6, 7, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnTete::T_Header header = savedHeader(EnTete::kSupportDisk, c.savedType);
        bool failed = true;
        Simul::T_ElementSimule element(nullptr, header, false, &failed);
        ASSERT_FALSE(failed);
        Support_Bloc* disk = element.getSupport();
        // The streams are built while the disk is open, and the disk is released again before
        // filtering.
        ASSERT_EQ(nullptr, disk->ensureOpen());
        Support_Bloc::T_FluxList streams;
        for (int type : c.offered)
            streams.add(new Flux_Bloc(disk, type, true, true));
        disk->releaseOrClose();
        // The list is filtered in place; the loop below reads and deletes only the streams that
        // remain.
        element.filterStreams(streams, &c.selected);
        std::vector<int> kept;
        for (size_t i = 0; i < streams.getSize(); ++i) {
            kept.push_back(streams[i]->getFilesystemType());
            delete streams[i];
        }
        EXPECT_EQ(c.kept, kept);
    }
}

// A backup set of one element, simulated after the mapping pass.
class SimulatedBackup : public MountTableFixture
{
protected:
    // Installs a host driver rooted in the scratch directory so backup paths resolve there, and
    // saves the current stream creators before registering the real ones, so TearDown can put them
    // back for other tests.
    void SetUp() override
    {
        MountTableFixture::SetUp();
        initIoLimits();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        wholeCreator = FluxCreators::wholeSupport;
        firstCreator = FluxCreators::firstSectors;
        tableCreator = FluxCreators::partitionTable;
        registerFluxBlocComplet();
        registerFluxPremiersSecteurs();
        registerFluxTablePartitions();
    }
    // The element is deleted before its backup stream is closed; the host driver is released last,
    // after the mount-table fixture has been torn down.
    void TearDown() override
    {
        delete element;
        // The backup is null when a test skipped before simulate() or closed it and reset the
        // pointer itself.
        if (backup != nullptr)
            roundtrip::closeBackup(backup);
        FluxCreators::wholeSupport = wholeCreator;
        FluxCreators::firstSectors = firstCreator;
        FluxCreators::partitionTable = tableCreator;
        MountTableFixture::TearDown();
        host->release();
    }

    std::string path(const std::string& name) { return host->root() + "/" + name; }

    // Saves the element that the raw file at image offers for the type (0
    // all sectors, 6 the MBR...), at compression level.
    void save(const std::string& image, int type, int level)
    {
        char* text = nullptr;
        // On failure the opener leaves a message in text, which the assertion prints.
        Support_Bloc* support = openRawFile(image.c_str(), nullptr, true, &text);
        ASSERT_NE(nullptr, support) << take(text);
        Support_Bloc::T_FluxList streams = support->buildSaveStreams(nullptr);
        Flux_Bloc* stream = nullptr;
        // Keeps the first stream of the wanted type and deletes every other one, so no stream of
        // the list leaks.
        for (size_t i = 0; i < streams.getSize(); ++i) {
            if (stream == nullptr && streams[i]->getFilesystemType() == type)
                stream = streams[i];
            else
                delete streams[i];
        }
        ASSERT_NE(nullptr, stream);
        // The set is written in files of at most 1 << 20 bytes, 1 MiB.
        EXPECT_TRUE(roundtrip::saveElement(stream, path("set"), 1 << 20, level, nullptr));
        delete stream;
        support->release(0);
    }

    // Opens the set, builds the element and runs the mapping pass through
    // the one restore stream of its support.
    void simulate()
    {
        EnTete::T_Header header;
        backup = roundtrip::openBackup(path("set"), &header);
        ASSERT_NE(nullptr, backup);
        bool failed = true;
        // This time the element is built over the open backup stream, so its reads can come from
        // the backup.
        element = new Simul::T_ElementSimule(backup, header, false, &failed);
        ASSERT_FALSE(failed);
        // Its support offers exactly one restore stream for its own backup.
        bool selected = false;
        Support_Bloc::T_FluxList streams =
            element->getSupport()->buildRestoreStreams(&header, nullptr, &selected, nullptr);
        ASSERT_EQ(1u, streams.getSize());
        Flux_Bloc* stream = streams[0];
        stream->setFlags(header.filesystemOption);
        // The element's checkpoints are attached to the backup and its sector map is given to the
        // stream before pumping, so the mapping pass fills both.
        backup->attachCheckpoints(element->getCheckpoints(), false);
        stream->setSectorMap(element->getSectorMap());
        PumpResult result = pumpStreams(backup, stream);
        EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
        // The mapping is closed only after the whole backup has been pumped through.
        stream->endMapping();
        delete stream;
        element->setSequentialRead();
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    FatBootParameters fat;      // FAT images open as drives
    Flux_Octet* backup = nullptr;
    Simul::T_ElementSimule* element = nullptr;
    // The creators saved in SetUp and restored in TearDown.
    FluxCreators::T_WholeSupport wholeCreator;
    FluxCreators::T_FirstSectors firstCreator;
    FluxCreators::T_PartitionTable tableCreator;
};

// Makes a 40960-sector sparse image and writes a DOS label with three partitions: 6 MiB of type c,
// 4 MiB of type 83 and the rest of type 7; returns the sfdisk path, or an empty string if sfdisk
// is missing or any step fails, which callers treat as a skip.
std::string sfdiskImage(const std::string& image)
{
    std::string sfdisk = findTool("sfdisk");
    if (sfdisk.empty() || !makeSparseImage(image, 40960))
        return "";
    if (runCommand("printf 'label: dos\\n,6M,c\\n,4M,83\\n,,7\\n' | " + sfdisk + " -q " + shellQuote(image)
                   + " >/dev/null 2>&1") != 0)
        return "";
    // Data the compressed stream cannot skip over.
    fillBytes(image, 2048 * 512, 2000000, 0, true, 11);
    // The second stretch starts at byte 30000 * 512 = 15,360,000 and ends at 18,360,000, still
    // inside the image's 40960 * 512 = 20,971,520 bytes.
    fillBytes(image, 30000 * 512, 3000000, 0, true, 12);
    return sfdisk;
}

TEST_F(SimulatedBackup, CompressedWholeDiskReadAtRandom)
{
    std::string image = path("disk.img");
    std::string sfdisk = sfdiskImage(image);
    if (sfdisk.empty())
        GTEST_SKIP() << "sfdisk is not installed";
    // Saves type 0, all sectors, at compression level 6.
    save(image, 0, 6);
    simulate();
    Support_Bloc* disk = element->getSupport();
    EXPECT_EQ(40960u, disk->getSectorCount());
    EXPECT_FALSE(disk->isWritable());

    // Its partitions are those sfdisk lists.
    std::string json = path("table.json");
    // sfdisk writes the table as JSON, and python prints start and size per partition, one per
    // line; the children's first sector and count are formatted the same way, so both the values
    // and their order must match.
    ASSERT_EQ(0, runCommand(sfdisk + " -J " + shellQuote(image) + " > " + shellQuote(json)));
    std::string listed = commandOutput(
        "python3 -c "
        + shellQuote("import json,sys\n"
                     "for p in json.load(open(sys.argv[1]))['partitiontable']['partitions']:\n"
                     "    print(p['start'], p['size'])\n")
        + " " + shellQuote(json));
    Support_Bloc::T_SupportList children = disk->listChildren(nullptr);
    std::string found;
    for (size_t i = 0; i < children.getSize(); ++i) {
        found += std::to_string(children[i]->getFirstSector()) + " "
                 + std::to_string(children[i]->getSectorCount()) + "\n";
        // Each child is released once its values are read.
        children[i]->release(0);
    }
    EXPECT_EQ(listed, found);

    // Sectors read at random are the image's.
    std::mt19937 random(5);
    for (int i = 0; i < 60; ++i) {
        // count runs from 1 to 300 and first from 0 to 40960 - count, so every read ends at or
        // before the last sector; with count 300, first is at most 40660.
        uint64_t count = 1 + random() % 300;
        uint64_t first = random() % (40960 - count + 1);
        SCOPED_TRACE(std::to_string(first) + " + " + std::to_string(count));
        std::vector<unsigned char> sectors(count * 512);
        ASSERT_TRUE(disk->readSectorsChecked(first, count, sectors.data(), nullptr));
        EXPECT_TRUE(readBytes(image, first * 512, count * 512)
                    == std::string(sectors.begin(), sectors.end()));
    }
    std::vector<unsigned char> sector(512);
    // The element's own reads accept the last sector and a zero-sector read one past the end, but
    // refuse one sector at 40960 or two sectors from 40959, which cross the end.
    EXPECT_TRUE(element->readSectors(40959, 1, sector.data()));
    EXPECT_TRUE(readBytes(image, 40959 * 512, 512) == std::string(sector.begin(), sector.end()));
    EXPECT_TRUE(element->readSectors(40960, 0, sector.data()));
    EXPECT_FALSE(element->readSectors(40960, 1, sector.data()));
    EXPECT_FALSE(element->readSectors(40959, 2, sector.data()));
}

TEST_F(SimulatedBackup, MbrOnlyBackupOffersNoPartition)
{
    std::string image = path("disk.img");
    if (sfdiskImage(image).empty())
        GTEST_SKIP() << "sfdisk is not installed";
    // Level 0 is passed for the MBR-only save.
    save(image, EnTete::kTypeMbr, 0);
    simulate();
    Support_Bloc* disk = element->getSupport();
    std::vector<unsigned char> sector(512);
    ASSERT_TRUE(disk->readSectorsChecked(0, 1, sector.data(), nullptr));
    EXPECT_TRUE(readBytes(image, 0, 512) == std::string(sector.begin(), sector.end()));
    EXPECT_FALSE(element->readSectors(1, 1, sector.data()));   // not in the backup
    // An MBR-only backup lists no children, even though the saved MBR describes three partitions.
    EXPECT_EQ(0u, disk->listChildren(nullptr).getSize());
    Support_Bloc::T_FluxList streams = disk->buildSaveStreams(nullptr);
    std::vector<int> types;
    for (size_t i = 0; i < streams.getSize(); ++i) {
        types.push_back(streams[i]->getFilesystemType());
        delete streams[i];
    }
    // Saving from the simulated disk offers only types 6 and 8, the same two that filtering keeps
    // for an MBR backup.
    EXPECT_EQ((std::vector<int>{ 6, 8 }), types);
}

// The simulated device takes its media byte and BIOS drive number from
// its boot sector at the first read of sector 0 (python reads the bytes
// at 21, and at 36 or 64); until then it keeps 0xF8 and 0x80.
TEST_F(SimulatedBackup, DeviceBootValues)
{
    static const struct {
        const char* name;
        const char* mkfs;          // null: zeros, no boot sector
        int driveOffset;
    } cases[] = {
        { "FAT16", "-F 16 -M 0xF0 -D 0x81", 36 },
        { "FAT32", "-F 32 -M 0xFA -D 0x83", 64 },
        { "no mark", nullptr, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = path("drive.img");
        // Every case reuses the same image path, so the previous image is removed first.
        unlink(image.c_str());
        // 139264 sectors of 512 bytes make a 68 MiB image.
        ASSERT_TRUE(makeSparseImage(image, 139264));
        if (c.mkfs != nullptr) {
            ASSERT_EQ(0, runCommand(std::string("/sbin/mkfs.fat ") + c.mkfs + " " + shellQuote(image)
                                    + " >/dev/null 2>&1"));
        }
        // Without a boot sector the expected values are the defaults 0xF8 and 0x80, printed in
        // decimal as python would print them.
        std::string expected = c.mkfs == nullptr
                                   ? "248 128\n"
                                   : commandOutput("python3 -c " + shellQuote("import sys\n"
                                                                              "b = open(sys.argv[1], 'rb').read(512)\n"
                                                                              "print(b[21], b[int(sys.argv[2])])\n")
                                                   + " " + shellQuote(image) + " " + std::to_string(c.driveOffset));
        save(image, 0, 0);
        simulate();
        Support_Bloc* device = element->getSupport();
        PeripheriqueDosSimulated* simulated = dynamic_cast<PeripheriqueDosSimulated*>(device);
        ASSERT_NE(nullptr, simulated);
        EXPECT_STREQ("simulated", device->getIdentity().value.text);
        EXPECT_EQ(0xF8, device->getMediaDescriptor());
        EXPECT_EQ(0x80, device->getBiosDriveNumber());
        std::vector<unsigned char> sectors(2 * 512);
        // Reading only sector 1 does not load the boot values; the read that starts at sector 0
        // does.
        ASSERT_TRUE(device->readSectorsChecked(1, 1, sectors.data(), nullptr));
        EXPECT_FALSE(simulated->hasBootValues());
        ASSERT_TRUE(device->readSectorsChecked(0, 2, sectors.data(), nullptr));
        EXPECT_TRUE(simulated->hasBootValues());
        EXPECT_EQ(expected, std::to_string(device->getMediaDescriptor()) + " "
                                + std::to_string(device->getBiosDriveNumber()) + "\n");
        // Each case frees its element and closes its backup, and resets both pointers so the next
        // case and TearDown do not free them twice.
        delete element;
        element = nullptr;
        roundtrip::closeBackup(backup);
        backup = nullptr;
    }
}

// For the resident driver the set hands every file to the driver's list:
// where its data begin and how many bytes it holds.
TEST_F(SimulatedBackup, SetFilesReachTheDriversList)
{
    std::string image = path("zeros.img");
    // 2880 zero sectors, 1,474,560 bytes, are more than the 1 MiB file size, so the set is split
    // into two files.
    ASSERT_TRUE(makeSparseImage(image, 2880));
    save(image, 0, 0);
    EnTete::T_Header header;
    backup = roundtrip::openBackup(path("set"), &header);
    ASSERT_NE(nullptr, backup);
    registerSimulatedFileList();
    FluxOctetStateList checkpoints;
    backup->attachCheckpoints(&checkpoints, true);
    Fichier::setRecorder(nullptr);
    std::vector<std::string> files;
    uint64_t bytes = 0;
    // The list is read right after the checkpoints are attached, and the test expects it to be
    // filled by then.
    for (size_t i = 0; i < Simul::fileList.getSize(); ++i) {
        files.push_back(std::to_string(Simul::fileList[i].dataOffset) + " " + Simul::fileList[i].name);
        bytes += Simul::fileList[i].dataSize;
    }
    // The list is global, so it is cleared before the checks can fail and leave entries for later
    // tests.
    Simul::clearFileList();
    // Both files of the set are expected in the list with their data starting at byte 104, and the
    // data sizes must add up to the image's 2880 * 512 bytes.
    EXPECT_EQ((std::vector<std::string>{ "104 " + path("set.000"), "104 " + path("set.001") }), files);
    EXPECT_EQ(2880u * 512, bytes);
}

}  // namespace
