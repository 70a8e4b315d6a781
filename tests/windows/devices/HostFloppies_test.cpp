// Floppy drives on Windows: the format a medium type gives on NT, the
// drive still listed when its medium cannot be read, and on Windows 9x the
// BIOS drive type narrowed by probe reads to the medium inserted. Answers
// come from the fake; on NT the data is a real file.
#include "imaging/supports/HostFloppies.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

#include "host/DiskLists.h"
#include "host/TransferLimits.h"
#include "imaging/supports/Disquette.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportMessages.h"
#include "support/TestPaths.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/devices/SystemHandle.h"
#include "windows/support/DiskAnswers.h"
#include "windows/support/FakeDeviceCalls.h"
#include "windows/support/Win9xChannel.h"

namespace {

// The name of drive A:; the fake maps it to the image file.
const char kDriveA[] = "\\\\.\\A:";

class NtFloppies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The transfer buffer must exist before sectors are read; initDiskLists empties the drive
        // lists so floppyCount counts anew.
        initIoLimits();
        initDiskLists();
        image = scratch.file("a.img");
        // A 1.44 MB medium whose sectors carry their own number.
        FILE* file = fopen(image.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // 2880 sectors of 128 32-bit words, each word equal to its sector number, so a read shows
        // which sectors it got; 2880 = 80 × 2 × 18.
        for (uint32_t sector = 0; sector < 2880; ++sector) {
            std::vector<uint32_t> words(128, sector);
            ASSERT_EQ(fwrite(words.data(), 4, 128, file), 128u);
        }
        ASSERT_EQ(fclose(file), 0);
        fake.mapDevice(kDriveA, image);
    }
    void TearDown() override
    {
        EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
        // Emptied again so lists built here stay out of the next test.
        initDiskLists();
    }
    void answerGeometry(const DISK_GEOMETRY& geometry)
    {
        fake.answerControl({ kDriveA, IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(geometry), 0 });
    }

    ScratchDirectory scratch;
    FakeDeviceCalls fake;
    std::string image;
};

}  // namespace

TEST_F(NtFloppies, MediaTypeAndExactGeometryGiveTheFormat)
{
    // Format indices 0, 1, 3 and 7 belong to the known formats; index 8 is expected for the 120 MB
    // medium, which is usable but has none of them.
    static const struct
    {
        const char* what;
        DISK_GEOMETRY geometry;
        bool usable;
        int format;
    } cases[] = {
        { "360 KB", diskGeometry(40, 2, 9, 512, F5_360_512), true, 0 },
        { "1.2 MB", diskGeometry(80, 2, 15, 512, F5_1Pt2_512), true, 1 },
        { "1.44 MB", diskGeometry(80, 2, 18, 512, F3_1Pt44_512), true, 3 },
        { "160 KB", diskGeometry(40, 1, 8, 512, F5_160_512), true, 7 },
        { "1.44 MB type of another geometry", diskGeometry(80, 2, 9, 512, F3_1Pt44_512), false, 8 },
        { "120 MB medium", diskGeometry(963, 8, 32, 512, F3_120M_512), true, 8 },
        { "20.8 MB medium of 64 sectors a track", diskGeometry(100, 2, 64, 512, F3_20Pt8_512), false, 8 },
        { "a fixed disk is no floppy", diskGeometry(80, 2, 18, 512, FixedMedia), false, 8 },
        { "an unknown medium", diskGeometry(80, 2, 18, 512, Unknown), false, 8 },
    };
    // Each case gets its own fake, so one case's answer never reaches another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDeviceCalls answers;
        answers.mapDevice(kDriveA, image);
        answers.answerControl({ kDriveA, IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(c.geometry), 0 });
        HANDLE handle = answers.createFile(kDriveA, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        T_FloppyParameters parameters;
        int format = -1;
        EXPECT_EQ(readFloppyFormat(deviceOfHandle(handle, 0), &parameters, &format), c.usable);
        answers.closeHandle(handle);
        if (c.usable) {
            EXPECT_EQ(format, c.format);
            EXPECT_EQ(parameters.sectorsPerTrack, c.geometry.SectorsPerTrack);
            // The size is the sector count; for the 1.44 MB case that is 80 × 2 × 18 = 2880.
            EXPECT_EQ(parameters.size, (uint64_t)c.geometry.Cylinders.QuadPart * c.geometry.TracksPerCylinder *
                                           c.geometry.SectorsPerTrack);
        }
    }
}

TEST_F(NtFloppies, DriveOfUnreadableMediumIsListedButDoesNotOpen)
{
    // ERROR_NOT_READY stands for a drive with no readable medium.
    fake.answerControl({ kDriveA, IOCTL_DISK_GET_DRIVE_GEOMETRY, "", ERROR_NOT_READY });
    EXPECT_EQ(floppyCount(), 1);   // A: only
    Disquette* floppy = openFloppyByIndex(0);
    ASSERT_NE(floppy, nullptr);
    // The drive is still listed, with format index 8 and a shape of one cylinder, one head and one
    // sector of 512 bytes.
    EXPECT_EQ(floppy->getFormatIndex(), 8);
    EXPECT_EQ(floppy->getCylinders(), 1u);
    EXPECT_EQ(floppy->getHeads(), 1u);
    EXPECT_EQ(floppy->getSectorsPerTrack(), 1u);
    EXPECT_EQ(floppy->getSectorSize(), 512);
    ASSERT_EQ(floppy->getNames().getSize(), 1u);
    EXPECT_STREQ(floppy->getNames()[0], "A:");

    // Cleared so only the calls that open makes are counted.
    fake.journal.clear();
    EXPECT_STREQ(floppy->open(), messageText(msgFloppyNoFormat));
    // The drive was locked for the format, then given back.
    EXPECT_EQ(fake.lines("control \\\\.\\A: 90018").size(), 1u);
    EXPECT_EQ(fake.lines("control \\\\.\\A: 9001C").size(), 1u);
    EXPECT_EQ(fake.lines("close \\\\.\\A:").size(), 1u);
    floppy->release(0);
}

TEST_F(NtFloppies, OpenFloppyReadsItsSectorsThroughTheDriveLock)
{
    answerGeometry(diskGeometry(80, 2, 18, 512, F3_1Pt44_512));
    Disquette* floppy = openFloppyByIndex(0);
    ASSERT_NE(floppy, nullptr);
    EXPECT_EQ(floppy->getFormatIndex(), 3);
    ASSERT_EQ(floppy->open(), nullptr);
    EXPECT_EQ(floppy->getSectorCount(), 2880u);
    // 0xF0 is the FAT media descriptor of a 1.44 MB floppy.
    EXPECT_EQ(floppy->getMediaDescriptor(), 0xF0);
    std::vector<uint32_t> words(256);
    // Sectors 1439 and 1440 fill 256 words: words 0 to 127 hold 1439 and words 128 to 255 hold
    // 1440.
    ASSERT_TRUE(floppy->readSectors(1439, 2, words.data(), nullptr));
    EXPECT_EQ(words[0], 1439u);
    EXPECT_EQ(words[255], 1440u);
    floppy->close();
    EXPECT_EQ(fake.lines("close \\\\.\\A:").size(), 3u);   // the count, the listing, the lock
    // Closed, it reads nothing.
    EXPECT_FALSE(floppy->readSectors(0, 1, words.data(), nullptr));
    floppy->release(0);
}

namespace {

// Windows 9x: INT 13h AH=08h answers a 1.44 MB drive (type 4: 80
// cylinders, 18 sectors, 2 heads) and one floppy drive.
class Win9xFloppies : public Win9xChannel
{
protected:
    void SetUp() override
    {
        Win9xChannel::SetUp();
        initIoLimits();
        initDiskLists();
    }
    void TearDown() override
    {
        EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
        initDiskLists();
    }
    // The registers follow INT 13h AH=08h: BX 0x0004 is type 4, CX 0x4F12 gives last cylinder 79
    // and 18 sectors, DX 0x0101 gives last head 1 and one drive. The answer is queued twice
    // because two calls ask for it.
    void answerDriveParameters()
    {
        // For the opening by number, then for the count of the drives.
        for (int i = 0; i < 2; ++i)
            fake.answerInterruptRegisters(false, 0, 0x0004, 0x4F12, 0x0101);
    }
};

}  // namespace

TEST_F(Win9xFloppies, SmallerMediumNarrowsTheDriveFormat)
{
    answerDriveParameters();
    // A 720 KB disk: no sector 18.
    fake.failBiosRead(1, 18, 79);
    Disquette* floppy = openFloppyByIndex(0);
    ASSERT_NE(floppy, nullptr);
    // Before open, the format comes from the BIOS type (3, 1.44 MB); the probe reads in open
    // narrow it.
    EXPECT_EQ(floppy->getFormatIndex(), 3);
    ASSERT_EQ(floppy->open(), nullptr);
    // The failed read of sector 18 leaves 9 sectors a track: 80 × 2 × 9 = 1440 sectors, with
    // descriptor 0xF9 of a 720 KB disk.
    EXPECT_EQ(floppy->getFormatIndex(), 2);
    EXPECT_EQ(floppy->getSectorsPerTrack(), 9u);
    EXPECT_EQ(floppy->getSectorCount(), 1440u);
    EXPECT_EQ(floppy->getMediaDescriptor(), 0xF9);
    floppy->close();
    floppy->release(0);
}

TEST_F(Win9xFloppies, UnreadableFirstProbeRefusesTheOpen)
{
    answerDriveParameters();
    // The probe of sector 9 fails, so no format can be settled and open refuses with
    // msgDeviceCannotRead.
    fake.failBiosRead(1, 9, 79);
    Disquette* floppy = openFloppyByIndex(0);
    ASSERT_NE(floppy, nullptr);
    EXPECT_STREQ(floppy->open(), messageText(msgDeviceCannotRead));
    floppy->release(0);
}

TEST_F(Win9xFloppies, BiosGeometryOtherThanTheTypeGivesNoFloppy)
{
    // Type 4 (1.44 MB) with 9 sectors a track.
    fake.answerInterruptRegisters(false, 0, 0x0004, 0x4F09, 0x0101);
    EXPECT_EQ(openFloppyByIndex(0), nullptr);
    // No second drive: DL counts one.
    fake.answerInterruptRegisters(false, 0, 0x0004, 0x4F12, 0x0101);
    // Index 1 asks for a second drive, but DL is 1.
    EXPECT_EQ(openFloppyByIndex(1), nullptr);
}
