// Tests of the raw image file of a drive as a support: its texts, the
// description it writes into a backup header, the uses it holds on the
// file's driver, its read-only form, its save streams and the saved
// elements it refuses to take.
#include "imaging/supports/DriveRawFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/TransferLimits.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/RawFile.h"
#include "imaging/supports/RawFiles.h"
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

std::string take(char* text)
{
    std::string result = text != nullptr ? text : "(null)";
    free(text);
    return result;
}

class DriveRawFileTest : public MountTableFixture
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
        path = host->root() + "/floppy.img";
        FILE* out = fopen(path.c_str(), "wb");
        std::vector<unsigned char> zeros(2880 * 512, 0);
        fwrite(zeros.data(), 1, zeros.size(), out);
        fclose(out);
    }
    void TearDown() override
    {
        clearRawFileQuestions();
        MountTableFixture::TearDown();
        host->release();
    }

    // The 1440 KiB floppy image as a drive of 18 sectors per track and 2
    // heads, first sector 63 on its disk, partition type 1.
    DriveRawFile* drive(unsigned mode = kOpenRewrite)
    {
        IO_File* file = IO_Wrapper::openFile(path.c_str(), mode, nullptr, nullptr);
        EXPECT_NE(nullptr, file);
        RawFile* raw = new RawFile(path.c_str(), file, 2880 * 512, false);
        return new DriveRawFile(raw, 512, 63, 2880, 2943, 18, 2, 82, 1, 0xF0, 0x00, 0x01);
    }

    int driverUses()
    {
        return DriverManager::getEntry(DriverManager::findDriver(host)).uses;
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    std::string path;
};

TEST_F(DriveRawFileTest, Texts)
{
    DriveRawFile* support = drive();
    static const struct {
        int kind;
        std::string text;
    } cases[] = {
        { 0, "Drive raw file (1440.00 kB)" },
        { 1, "Drive raw file (1440.00 kB)" },
        { 4, "    | drive raw file         |         " },
        { 5, "Raw file " + path },
        { 6, "Raw file " + path },
        { 14, "Options file for " + path + " raw file (1440.00 kB).\n" },
        { 2, "(null)" },                     // the base's
        { 7, "Support choice" },             // the base's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.text, take(support->getText(c.kind)));
    }
    EXPECT_EQ(39u, take(support->getText(4)).size());
    support->release(0);
}

// The description: support type 6, the drive's geometry at 34-71, its
// first sector and count at 86 and 94, its type at 75; the disk number
// and the other partition bytes stay as they were.
TEST_F(DriveRawFileTest, HeaderDescription)
{
    DriveRawFile* support = drive();
    EnTete::T_Header header;
    memset(&header, 0x5A, sizeof header);
    EXPECT_EQ(6, support->fillHeaderDescription(&header));
    EXPECT_EQ(6, header.supportType);
    EXPECT_EQ(1u, header.diskDescription.lastHead);
    EXPECT_EQ(81u, header.diskDescription.lastCylinder);
    EXPECT_EQ(18u, header.diskDescription.sectorsPerTrack);
    EXPECT_EQ(2943u, header.diskDescription.diskSectorCount);
    EXPECT_EQ(512u, header.diskDescription.bytesPerSector);
    EXPECT_EQ(1, header.diskDescription.accessKind);
    EXPECT_EQ(0, header.diskDescription.reserved1);
    EXPECT_EQ(0, header.diskDescription.reserved2);
    EXPECT_EQ(63u, header.partitionDescription.firstSector);
    EXPECT_EQ(2880u, header.partitionDescription.sectorCount);
    EXPECT_EQ(0x01, header.partitionDescription.partitionType);
    EXPECT_EQ(0x5A, header.diskNumber);
    EXPECT_EQ(0x5A, header.auxiliaryByte);
    EXPECT_EQ(0x5A, header.partitionDescription.mainNumber);
    EXPECT_EQ(0x5A5A, header.partitionDescription.startSector);
    support->release(0);
}

// Every use of the support is a use of the file's driver, and the last
// release gives back the file's own.
TEST_F(DriveRawFileTest, UsesOfTheFilesDriver)
{
    int before = driverUses();
    DriveRawFile* support = drive();
    EXPECT_EQ(before + 1, driverUses());
    support->acquire(0);
    support->acquireConst(0);
    EXPECT_EQ(before + 3, driverUses());
    EXPECT_FALSE(support->release(0));
    EXPECT_FALSE(support->release(0));
    EXPECT_EQ(before + 1, driverUses());
    EXPECT_TRUE(support->release(0));
    EXPECT_EQ(before, driverUses());
    EXPECT_EQ(0u, host->openFileCount());
}

TEST_F(DriveRawFileTest, SectorsAndReadOnlyFile)
{
    DriveRawFile* support = drive();
    EXPECT_TRUE(support->isWritable());
    std::vector<unsigned char> sector(512, 0xC3), back(512, 0);
    EXPECT_TRUE(support->writeSectorsChecked(2879, 1, sector.data(), nullptr, true));
    EXPECT_TRUE(support->readSectorsChecked(2879, 1, back.data(), nullptr));
    EXPECT_EQ(sector, back);
    EXPECT_FALSE(support->writeSectors(2880, 1, sector.data(), nullptr));
    support->release(0);

    DriveRawFile* readOnly = drive(kOpenRead);
    EXPECT_FALSE(readOnly->isWritable());
    EXPECT_FALSE(readOnly->writeSectorsChecked(0, 1, sector.data(), nullptr, true));
    EXPECT_TRUE(readOnly->readSectorsChecked(2879, 1, back.data(), nullptr));
    EXPECT_EQ(sector, back);
    readOnly->release(0);
}

// A growing file that cannot be completed says so with the driver's
// error, in place of the base's answer.
TEST_F(DriveRawFileTest, FailedCompletion)
{
    IO_File* file = IO_Wrapper::openFile((host->root() + "/new.img").c_str(), kOpenCreate, nullptr,
                                         nullptr);
    ASSERT_NE(nullptr, file);
    DriveRawFile* support = new DriveRawFile(new RawFile((host->root() + "/new.img").c_str(), file,
                                                         100 * 512, true),
                                             512, 0, 100, 100, 63, 255, 1, 0, 0xF8, 0x80, 0);
    std::vector<unsigned char> sector(512, 0x11);
    ASSERT_TRUE(support->writeSectors(0, 1, sector.data(), nullptr));
    host->faults.failOnce(DriverOp::Write, ENOSPC);
    EXPECT_EQ("Raw file cannot be completed: no space left on drive.", take(support->complete()));
    EXPECT_EQ("(null)", take(support->complete()));
    support->release(0);
    EXPECT_TRUE(shown.empty());
}

// Saving: all sectors first, then the boot area of the drive's FAT type
// (no filesystem stream is registered here, so none is found).
TEST_F(DriveRawFileTest, SaveStreams)
{
    FatBootParameters fat;
    FluxCreators::T_WholeSupport whole = FluxCreators::wholeSupport;
    FluxCreators::T_FirstSectors first = FluxCreators::firstSectors;
    registerFluxBlocComplet();
    registerFluxPremiersSecteurs();
    DriveRawFile* support = drive();
    bool selected = true;
    Support_Bloc::T_FluxList streams = support->buildSaveStreams(&selected);
    EXPECT_FALSE(selected);
    ASSERT_EQ(2u, streams.getSize());
    EXPECT_EQ(EnTete::kTypeWhole, streams[0]->getFilesystemType());
    EXPECT_EQ(2880u, streams[0]->getSectorCount());
    EXPECT_EQ(EnTete::kTypeBootSector, streams[1]->getFilesystemType());
    EXPECT_EQ(1u, streams[1]->getSectorCount());
    for (size_t i = 0; i < streams.getSize(); ++i)
        delete streams[i];
    support->release(0);
    FluxCreators::wholeSupport = whole;
    FluxCreators::firstSectors = first;
}

// A saved element that cannot go onto a drive is refused with its reason.
TEST_F(DriveRawFileTest, RestoreRefusals)
{
    DriveRawFile* support = drive();
    static const struct {
        const char* name;
        int supportType;
        uint16_t sectorSize;
        const char* error;
    } cases[] = {
        { "another sector size", 2, 1024, "Support does not have same size of sectors than saved one." },
        { "a disk", 1, 512, "Support is not of same type than saved one\n(example: backup of a disk cannot be restored on a floppy disk)." },
        { "a disk raw file", 5, 512, "Support is not of same type than saved one\n(example: backup of a disk cannot be restored on a floppy disk)." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnTete::T_Header header;
        memset(&header, 0, sizeof header);
        header.supportType = (uint8_t)c.supportType;
        header.diskDescription.bytesPerSector = c.sectorSize;
        const char* error = nullptr;
        Support_Bloc::T_FluxList streams = support->buildRestoreStreams(&header, nullptr, nullptr, &error);
        EXPECT_EQ(0u, streams.getSize());
        ASSERT_NE(nullptr, error);
        EXPECT_STREQ(c.error, error);
    }
    support->release(0);
}

}  // namespace
