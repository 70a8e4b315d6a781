// Lettered drives as devices on Windows: the 32 letters of the list, the
// first sector and count an NT drive's partition or medium gives, the
// drives refused and their locks given back, and on Windows 9x the remote
// and substituted drives left alone. Answers come from the fake; the data
// is a real file.
#include "imaging/supports/HostDevices.h"

#include <gtest/gtest.h>
#include <string>

#include "host/DeviceList.h"
#include "host/TransferLimits.h"
#include "imaging/supports/Peripherique_Dos.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/TestPaths.h"
#include "windows/support/DiskAnswers.h"
#include "windows/support/FakeDeviceCalls.h"
#include "windows/support/Win9xChannel.h"

namespace {

const char kDriveE[] = "\\\\.\\E:";

class NtDrives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initIoLimits();
        image = scratch.file("e.img");
        ASSERT_TRUE(makeSizedFile(image, 1 << 20));
        fake.mapDevice(kDriveE, image);
    }
    void TearDown() override { EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u); }

    void answer(DWORD code, const std::string& bytes, DWORD error = 0)
    {
        fake.answerControl({ kDriveE, code, bytes, error });
    }
    // The short extended answer: the geometry and the disk size only.
    static std::string shortGeometry(const DISK_GEOMETRY& geometry)
    {
        std::string bytes = answerBytes(geometry);
        bytes.append(8, '\0');
        return bytes;
    }
    size_t controls(const char* code) const { return fake.lines(std::string("control ") + kDriveE + " " + code).size(); }

    ScratchDirectory scratch;
    FakeDeviceCalls fake;
    std::string image;
};

}  // namespace

TEST_F(NtDrives, DriveOnAPartitionStartsWhereThePartitionDoes)
{
    answer(IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, shortGeometry(diskGeometry(100, 255, 63, 512)));
    answer(IOCTL_DISK_GET_PARTITION_INFO_EX, partitionExAnswer(2048 * 512, 4096 * 512));
    Support_Bloc* drive = probeBlockDevice("E:");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->getFirstSector(), 2048u);
    EXPECT_EQ(drive->getSectorCount(), 4096u);
    EXPECT_EQ(drive->getHeads(), 255u);
    EXPECT_EQ(drive->getSectorsPerTrack(), 63u);
    EXPECT_EQ(drive->getMediaDescriptor(), 0xF8);
    ASSERT_EQ(drive->getNames().getSize(), 1u);
    EXPECT_STREQ(drive->getNames()[0], "E:");
    EXPECT_TRUE(drive->isWritable());
    // Locked from the probe until the device goes.
    EXPECT_EQ(controls("90018"), 1u);
    EXPECT_EQ(controls("9001C"), 0u);
    drive->release(0);
    EXPECT_EQ(controls("9001C"), 1u);
}

TEST_F(NtDrives, RemovableMediumWithoutPartitionIsWholeFromSectorZero)
{
    answer(IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, "", ERROR_INVALID_FUNCTION);
    answer(IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(diskGeometry(10, 4, 16, 512, RemovableMedia)));
    answer(IOCTL_DISK_GET_PARTITION_INFO_EX, "", ERROR_INVALID_FUNCTION);
    answer(IOCTL_DISK_GET_PARTITION_INFO, "", ERROR_INVALID_FUNCTION);
    fake.refuseOpen(kDriveE, ERROR_WRITE_PROTECT, true);
    Support_Bloc* drive = probeBlockDevice("e:\\");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->getFirstSector(), 0u);
    EXPECT_EQ(drive->getSectorCount(), 640u);
    EXPECT_FALSE(drive->isWritable());
    drive->release(0);
}

TEST_F(NtDrives, RefusedDriveGivesItsLockBack)
{
    static const struct
    {
        const char* what;
        DISK_GEOMETRY geometry;
    } cases[] = {
        { "a medium of no known type", diskGeometry(10, 4, 16, 512, Unknown) },
        { "sectors of 520 bytes", diskGeometry(10, 4, 16, 520) },
        { "64 sectors a track", diskGeometry(10, 4, 64, 512) },
        { "no size at all", diskGeometry(0, 4, 16, 512) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDeviceCalls answers;
        answers.mapDevice(kDriveE, image);
        answers.answerControl({ kDriveE, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, shortGeometry(c.geometry), 0 });
        answers.answerControl({ kDriveE, IOCTL_DISK_GET_PARTITION_INFO_EX, "", ERROR_INVALID_FUNCTION });
        answers.answerControl({ kDriveE, IOCTL_DISK_GET_PARTITION_INFO, "", ERROR_INVALID_FUNCTION });
        EXPECT_EQ(probeBlockDevice("E:"), nullptr);
        EXPECT_EQ(answers.lines(std::string("control ") + kDriveE + " 9001C").size(), 1u);
        EXPECT_EQ(answers.lines(std::string("close ") + kDriveE).size(), 1u);
    }
}

TEST(DriveLetterList, ThirtyTwoLettersAndNoMore)
{
    EXPECT_EQ(listDevices(), 32u);
    EXPECT_STREQ(deviceName(0), "A:");
    EXPECT_STREQ(deviceName(25), "Z:");
    EXPECT_STREQ(deviceName(31), "`:");
    EXPECT_EQ(deviceName(32), nullptr);
    EXPECT_TRUE(deviceListHoldsDriveLetters());
    // A name that is no drive letter is never probed.
    FakeDeviceCalls fake;
    EXPECT_EQ(probeBlockDevice("a:"), nullptr);   // A: has no device here
    EXPECT_EQ(fake.lines("refused \\\\.\\A:").size(), 2u);   // for writing, then reading
    for (const char* other : { "a:\\b", "\\\\?\\Volume{x}", "E", "" }) {
        SCOPED_TRACE(other);
        size_t asked = fake.journal.size();
        EXPECT_EQ(probeBlockDevice(other), nullptr);
        EXPECT_EQ(fake.journal.size(), asked);
    }
}

namespace {

// C: exists in every prefix; INT 21h AX=4409h says whose it is.
class Win9xDrives : public Win9xChannel
{
};

}  // namespace

TEST_F(Win9xDrives, RemoteAndSubstitutedDrivesAreRefusedUnlocked)
{
    for (uint16_t dx : { 0x1000, 0x8000 }) {
        SCOPED_TRACE(dx);
        fake.journal.clear();
        fake.answerInterruptRegisters(false, 0, 0, 0, dx);
        EXPECT_EQ(probeBlockDevice("C:"), nullptr);
        EXPECT_EQ(fake.lines("int 21 eax=4409").size(), 1u);
        EXPECT_TRUE(fake.lines("int 21 eax=440D").empty());   // no lock, no parameters
    }
}
