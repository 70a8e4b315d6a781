// Tests of opening existing raw files and creating new ones: what real
// images (mkfs.fat, sfdisk) open as, the refusals and their texts, one
// support per file, and a new file that never destroys a backup being
// restored.
#include "imaging/supports/RawFiles.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/TransferLimits.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/RunningStreams.h"
#include "imaging/supports/DiskRawFile.h"
#include "imaging/supports/DriveRawFile.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/RawFile.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/BackupSetFiles.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FakeSupportOptions.h"
#include "support/FatBootParameters.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> shown;
void keepShown(const char* text)
{
    shown.push_back(text);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string take(char* text)
{
    std::string result = text != nullptr ? text : "";
    free(text);
    return result;
}

uint64_t fileSize(const std::string& path)
{
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr)
        return (uint64_t)-1;
    fseek(in, 0, SEEK_END);
    uint64_t size = (uint64_t)ftell(in);
    fclose(in);
    return size;
}

class RawFileOpening : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        initIoLimits();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        installRawFileQuestions(nullptr, nullptr, keepShown);
        shown.clear();
    }
    void TearDown() override
    {
        sourceStream = nullptr;
        clearRawFileQuestions();
        MountTableFixture::TearDown();
        host->release();
    }

    std::string path(const std::string& name) { return host->root() + "/" + name; }

    // A file of size bytes, zeros but for the 0xAA55 mark when asked.
    std::string makeFile(const std::string& name, uint64_t size, bool mark)
    {
        std::string file = path(name);
        makeSparseImage(file, 0);
        EXPECT_EQ(0, truncate(file.c_str(), (off_t)size));
        if (mark && size >= 512) {
            fillBytes(file, 510, 1, 0x55);
            fillBytes(file, 511, 1, 0xAA);
        }
        return file;
    }

    Support_Bloc* open(const std::string& file, bool readOnlyAllowed, std::string* error)
    {
        char* text = nullptr;
        Support_Bloc* support = openRawFile(file.c_str(), nullptr, readOnlyAllowed, &text);
        *error = take(text);
        return support;
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    FatBootParameters fat;
};

TEST_F(RawFileOpening, RefusalsSayWhy)
{
    static const struct {
        const char* name;
        int64_t size;              // -1: no file
        bool readOnly;             // the file can only be opened for reading
        bool readOnlyAllowed;
        const char* reason;
    } cases[] = {
        { "an empty file", 0, false, true, "bad file size" },
        { "1,000,000 bytes", 1000000, false, true, "bad file size" },
        { "512 bytes and one", 513, false, true, "bad file size" },
        { "a missing file", -1, false, true, "Error opening/creating file" },
        { "read-only where it is written", 1474560, true, false, "read-only filesystem" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("refused.img");
        unlink(file.c_str());
        if (c.size >= 0)
            makeFile("refused.img", (uint64_t)c.size, true);
        if (c.readOnly)
            host->faults.failOnce(DriverOp::CheckAccess, EACCES);
        std::string error;
        EXPECT_EQ(nullptr, open(file, c.readOnlyAllowed, &error));
        host->faults.clear();
        EXPECT_TRUE(contains(error, c.reason)) << error;
        EXPECT_TRUE(contains(error, file)) << error;
        if (c.size >= 0) {
            EXPECT_TRUE(contains(error, "Error on reading file")) << error;
        }
        EXPECT_EQ(0u, host->openFileCount());
    }
}

// Drive images: a FAT12 floppy keeps its boot sector's geometry (python
// reads the BIOS parameter block); a floppy-size file with the mark alone
// is a floppy; a file without anything has the default geometry.
TEST_F(RawFileOpening, DriveImagesFromTheirContent)
{
    std::string fat12 = path("fat12.img");
    ASSERT_EQ(0, runCommand("/sbin/mkfs.fat -C " + shellQuote(fat12) + " 1440 >/dev/null 2>&1"));
    std::string oracle = commandOutput(
        "python3 -c " + shellQuote("import struct,sys\n"
                                   "b = open(sys.argv[1], 'rb').read(512)\n"
                                   "spt, heads = struct.unpack_from('<HH', b, 24)\n"
                                   "print(spt, heads, b[21], b[36])\n")
        + " " + shellQuote(fat12));
    static const struct {
        const char* name;
        int content;       // 0 the FAT12 image, 1 the mark only, 2 nothing
        uint64_t size;
        const char* geometry;
    } cases[] = {
        { "mkfs.fat 1440 KiB", 0, 1474560, nullptr },
        { "1,474,560 bytes with only the mark", 1, 1474560, "18 2 240 0\n" },
        { "360 KiB with only the mark", 1, 368640, "9 2 253 0\n" },
        { "nothing known", 2, 1048576, "63 256 0 0\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.content == 0 ? fat12 : makeFile("drive.img", c.size, c.content == 1);
        std::string error;
        Support_Bloc* support = open(file, false, &error);
        ASSERT_NE(nullptr, support) << error;
        EXPECT_EQ((uint32_t)Support_Bloc::kIdentityDriveRawFile, support->getIdentity().kind);
        EXPECT_EQ(c.size / 512, support->getSectorCount());
        EXPECT_EQ(0u, support->getFirstSector());
        EXPECT_TRUE(support->isWritable());
        std::string geometry = std::to_string(support->getSectorsPerTrack()) + " "
                               + std::to_string(support->getHeads()) + " "
                               + std::to_string(support->getMediaDescriptor()) + " "
                               + std::to_string(support->getBiosDriveNumber()) + "\n";
        EXPECT_EQ(c.geometry != nullptr ? c.geometry : oracle, geometry);
        EXPECT_EQ(std::string("Raw file ") + file, take(support->getText(5)));
        EXPECT_TRUE(support->release(0));
        EXPECT_EQ(0u, host->openFileCount());
    }
}

// A file that can only be read opens where reading is enough, not
// writable.
TEST_F(RawFileOpening, ReadOnlyFileWhereReadingIsEnough)
{
    std::string file = makeFile("ro.img", 1474560, true);
    host->faults.failOnce(DriverOp::CheckAccess, EACCES);
    std::string error;
    Support_Bloc* support = open(file, true, &error);
    ASSERT_NE(nullptr, support) << error;
    EXPECT_FALSE(support->isWritable());
    std::vector<unsigned char> sector(512, 1);
    EXPECT_FALSE(support->writeSectorsChecked(0, 1, sector.data(), nullptr, true));
    support->release(0);
}

// An sfdisk image is a disk image with its partitions; it takes the
// geometry on which the partitions' CHS ends agree (python reads them),
// keeps 63 sectors and 256 heads when they disagree, and keeps the
// options' geometry when they give one.
TEST_F(RawFileOpening, DiskImageAndItsPartitionsGeometry)
{
    std::string sfdisk = findTool("sfdisk");
    if (sfdisk.empty())
        GTEST_SKIP() << "sfdisk is not installed";
    static const struct {
        const char* name;
        const char* script;
        int optionsHeads, optionsSectors;
        uint64_t sectorsPerTrack, heads;
    } cases[] = {
        { "partitions on cylinder ends", "label: dos\nstart=63, size=48132, type=c\nstart=48195, size=32130, type=83\n",
          -1, -1, 0, 0 },
        { "partitions that disagree", "label: dos\n,40M,c\n,,83\n", -1, -1, 63, 256 },
        { "options' geometry", "label: dos\nstart=63, size=48132, type=c\nstart=48195, size=32130, type=83\n",
          16, 32, 32, 16 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("disk.img");
        ASSERT_TRUE(makeSparseImage(file, 204800));
        ASSERT_EQ(0, runCommand("printf " + shellQuote(c.script) + " | " + sfdisk + " -q "
                                + shellQuote(file) + " >/dev/null 2>&1"));
        std::string ends = commandOutput(
            "python3 -c " + shellQuote("import sys\n"
                                       "b = open(sys.argv[1], 'rb').read(512)\n"
                                       "e = [b[446 + 16 * i:462 + 16 * i] for i in range(4)]\n"
                                       "e = [x for x in e if x[4] != 0]\n"
                                       "print(e[0][6] & 63, e[0][5] + 1, len(e))\n")
            + " " + shellQuote(file));
        FakeSupportOptions options;
        options.heads = c.optionsHeads;
        options.sectors = c.optionsSectors;
        std::string error;
        Support_Bloc* support = open(file, false, &error);
        ASSERT_NE(nullptr, support) << error;
        ASSERT_EQ((uint32_t)Support_Bloc::kIdentityDiskRawFile, support->getIdentity().kind);
        EXPECT_EQ(204800u, support->getSectorCount());
        std::string geometry = std::to_string(support->getSectorsPerTrack()) + " "
                               + std::to_string(support->getHeads());
        if (c.sectorsPerTrack == 0)
            EXPECT_EQ(ends, geometry + " 2\n");
        else
            EXPECT_EQ(std::to_string(c.sectorsPerTrack) + " " + std::to_string(c.heads), geometry);
        uint64_t cylinder = support->getSectorsPerTrack() * support->getHeads();
        EXPECT_EQ((204800 + cylinder - 1) / cylinder, support->getCylinders());

        Support_Bloc::T_SupportList children = support->listChildren(nullptr);
        EXPECT_EQ(2u, children.getSize());
        // The image and its partitions are recorded by the file, never by
        // the disk number it was given: an options file holding both is
        // refused when read.
        support->applyOptions();
        if (children.getSize() > 0)
            children[0]->applyOptions();
        EXPECT_TRUE(options.setDiskCalls.empty());
        EXPECT_EQ(2u, options.setRawFileCalls.size());
        EXPECT_EQ(1u, options.setMainCalls.size());
        for (size_t i = 0; i < children.getSize(); ++i)
            children[i]->release(0);
        EXPECT_EQ(std::string("Disk raw file (100.00 MB)"), take(support->getText(1)));
        EXPECT_EQ(std::string("Raw file"), take(support->getText(2)));
        EXPECT_TRUE(support->release(0));
    }
}

// One file is one support: a second request gets the live one, and a
// request while a stream writes it is refused, for opening and creating.
TEST_F(RawFileOpening, OneSupportPerFile)
{
    std::string file = makeFile("one.img", 1474560, true);
    std::string error;
    Support_Bloc* first = open(file, false, &error);
    ASSERT_NE(nullptr, first) << error;
    ASSERT_TRUE(IO_Wrapper::changeDirectory(host->root().c_str()));
    Support_Bloc* second = open("one.img", false, &error);
    EXPECT_EQ(first, second) << error;
    second->release(0);

    first->acquire(2);
    EXPECT_EQ(nullptr, open(file, false, &error));
    EXPECT_EQ("You cannot create a file/directory on this drive because it is on\nelement to save.", error);
    EnTete::T_Header header;
    memset(&header, 0, sizeof header);
    header.supportType = EnTete::kSupportFloppy;
    header.diskDescription.bytesPerSector = 512;
    header.diskDescription.diskSectorCount = 2880;
    char* text = nullptr;
    EXPECT_EQ(nullptr, createRawFile(file.c_str(), nullptr, &header, &text));
    EXPECT_EQ("You cannot create a file/directory on this drive because it is on\nelement to save.", take(text));
    EXPECT_EQ(1474560u, fileSize(file));
    first->release(2);
    first->release(0);
}

EnTete::T_Header savedHeader(int supportType, int filesystemType, uint64_t sectors)
{
    EnTete::T_Header header;
    memset(&header, 0, sizeof header);
    header.supportType = (uint8_t)supportType;
    header.filesystemType = (uint8_t)filesystemType;
    header.diskDescription.lastHead = 1;
    header.diskDescription.lastCylinder = 79;
    header.diskDescription.sectorsPerTrack = 18;
    header.diskDescription.diskSectorCount = sectors;
    header.diskDescription.bytesPerSector = 512;
    header.diskDescription.accessKind = 1;
    header.partitionDescription.sectorCount = sectors;
    return header;
}

// A new file is created empty at the absolute name (an existing one is
// emptied) and grows to the element's size once written.
TEST_F(RawFileOpening, NewFileForASavedElement)
{
    static const struct {
        const char* name;
        int supportType;
        bool existing;
        uint32_t kind;
    } cases[] = {
        { "a floppy into a new file", EnTete::kSupportFloppy, false, Support_Bloc::kIdentityDriveRawFile },
        { "a floppy over an existing file", EnTete::kSupportFloppy, true, Support_Bloc::kIdentityDriveRawFile },
        { "a disk into a new file", EnTete::kSupportDisk, false, Support_Bloc::kIdentityDiskRawFile },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("new.img");
        unlink(file.c_str());
        if (c.existing)
            makeFile("new.img", 4096, true);
        ASSERT_TRUE(IO_Wrapper::changeDirectory(host->root().c_str()));
        EnTete::T_Header header = savedHeader(c.supportType, 0, 2880);
        char* text = nullptr;
        Support_Bloc* support = createRawFile("new.img", nullptr, &header, &text);
        ASSERT_NE(nullptr, support) << take(text);
        EXPECT_EQ(c.kind, support->getIdentity().kind);
        EXPECT_STREQ(file.c_str(), support->getIdentity().value.text);
        EXPECT_EQ(0u, fileSize(file));
        EXPECT_EQ(2880u, support->getSectorCount());
        if (c.supportType == EnTete::kSupportFloppy) {
            EXPECT_EQ(0xF0, support->getMediaDescriptor());
        }

        // A new disk shows an empty master boot record until sector 0 is
        // written; a new drive has no sector to read yet.
        std::vector<unsigned char> sector(512, 0xEE);
        std::vector<unsigned char> emptyMbr(512, 0);
        emptyMbr[510] = 0x55;
        emptyMbr[511] = 0xAA;
        if (c.kind == Support_Bloc::kIdentityDiskRawFile) {
            ASSERT_TRUE(support->readSectors(0, 1, sector.data(), nullptr));
            EXPECT_EQ(emptyMbr, sector);
        } else {
            EXPECT_FALSE(support->readSectors(0, 1, sector.data(), nullptr));
        }

        std::vector<unsigned char> data(512, 0x42);
        ASSERT_TRUE(support->writeSectorsChecked(0, 1, data.data(), nullptr, true));
        ASSERT_TRUE(support->readSectorsChecked(0, 1, sector.data(), nullptr));
        EXPECT_EQ(data, sector);
        EXPECT_EQ(512u, fileSize(file));
        EXPECT_EQ("", take(support->complete()));
        EXPECT_EQ(2880u * 512, fileSize(file));
        EXPECT_TRUE(support->release(0));
    }
}

// Without options, or when the options ask for it, a file larger than
// the free space is refused, and the file made for it goes again.
TEST_F(RawFileOpening, FreeSpaceIsChecked)
{
    static const struct {
        const char* name;
        bool options;
        bool verify;
        bool refused;
    } cases[] = {
        { "no options", false, false, true },
        { "verify_free_size=", true, true, true },
        { "options without the check", true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("huge.img");
        unlink(file.c_str());
        FakeSupportOptions* options = c.options ? new FakeSupportOptions() : nullptr;
        if (options != nullptr)
            options->verifyFreeSize = c.verify;
        // 2^40 sectors: 512 TiB.
        EnTete::T_Header header = savedHeader(EnTete::kSupportDevice, 0, (uint64_t)1 << 40);
        char* text = nullptr;
        Support_Bloc* support = createRawFile(file.c_str(), nullptr, &header, &text);
        std::string error = take(text);
        if (c.refused) {
            EXPECT_EQ(nullptr, support);
            EXPECT_EQ("There was not enough free space on chosen disk.", error);
            EXPECT_EQ((uint64_t)-1, fileSize(file));
        } else {
            ASSERT_NE(nullptr, support) << error;
            // Nothing written: the file this call made goes with it.
            EXPECT_EQ(0u, fileSize(file));
            EXPECT_TRUE(support->release(0));
            EXPECT_EQ((uint64_t)-1, fileSize(file));
        }
        EXPECT_EQ(0u, host->openFileCount());
        delete options;
    }
}

// A restore never empties one of its own backup files: the name is
// refused before the file is opened, and the backup keeps its bytes.
TEST_F(RawFileOpening, BackupFileBeingRestoredIsNotEmptied)
{
    testset::configure(path("set"), 1 << 20);
    Fichier* writing = testset::createWritingSet(0);
    ASSERT_NE(nullptr, writing);
    Flux_Octet* output = new Flux_Octet(0, writing);
    EnTete::T_Header header = savedHeader(EnTete::kSupportFloppy, 0, 2880);
    output->fillHeader(&header, nullptr);
    writing->setHeader(&header, nullptr);
    output->startWrite();
    std::vector<unsigned char> data(4096, 0x33);
    ASSERT_EQ(data.size(), output->write(data.data(), data.size()));
    EXPECT_EQ(nullptr, output->endWrite());
    delete output;

    std::string backup = testset::fileName(0);
    uint64_t size = fileSize(backup);
    Fichier* reading = testset::openReadingSet();
    ASSERT_NE(nullptr, reading);
    Flux_Octet* input = new Flux_Octet(0, reading);
    sourceStream = input;

    char* text = nullptr;
    EXPECT_EQ(nullptr, createRawFile(backup.c_str(), nullptr, &reading->getHeader(), &text));
    std::string error = take(text);
    EXPECT_TRUE(contains(error, "the same as the source")) << error;
    EXPECT_EQ(size, fileSize(backup));

    sourceStream = nullptr;
    input->closeAll();
    delete input;
}

}  // namespace

// Sector numbers and byte offsets pass 2 and 4 GiB in every build: a sparse
// disk image of 5 GiB opens with its whole size, and the sectors marked at
// 4 GiB and at its last sector read back through the support.
TEST_F(RawFileOpening, SectorsPastFourGibibytesReadBack)
{
    const uint64_t size = 5ULL << 30;
    const uint64_t marked[] = { (4ULL << 30) / 512, size / 512 - 1 };
    std::string file = makeFile("big.img", size, true);
    fillBytes(file, marked[0] * 512, 512, 0x4D);
    fillBytes(file, marked[1] * 512, 512, 0x5E);
    std::string error;
    Support_Bloc* support = open(file, false, &error);
    ASSERT_NE(nullptr, support) << error;
    EXPECT_EQ(size / 512, support->getSectorCount());
    std::vector<unsigned char> back(2 * 512, 0);
    EXPECT_TRUE(support->readSectorsChecked(marked[0], 1, back.data(), nullptr));
    EXPECT_EQ(std::string(512, '\x4D'), std::string(back.begin(), back.begin() + 512));
    EXPECT_TRUE(support->readSectorsChecked(marked[1] - 1, 2, back.data(), nullptr));
    EXPECT_EQ(std::string(512, '\0') + std::string(512, '\x5E'), std::string(back.begin(), back.end()));
    // Written at 4 GiB + 1 sector through the support, read there by python.
    std::vector<unsigned char> sector(512, 0x6F);
    EXPECT_TRUE(support->writeSectorsChecked(marked[0] + 1, 1, sector.data(), nullptr, true));
    support->release(0);
    EXPECT_EQ(std::string(512, '\x6F'), readBytes(file, (marked[0] + 1) * 512, 512));
}
