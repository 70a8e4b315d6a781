// Hard disks on Windows: the count, the geometry the system's answers
// settle into, and the opening of a disk by number. The geometry answers
// come from the fake (Wine has none for a disk); the data is a real file.
#include "imaging/supports/HostDisks.h"
#include "imaging/supports/SupportBlocManager.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "host/DeviceIO.h"
#include "host/DiskLists.h"
#include "host/TransferLimits.h"
#include "imaging/supports/Disque_Etendu.h"
#include "support/TestPaths.h"
#include "windows/devices/SystemHandle.h"
#include "windows/support/DiskAnswers.h"
#include "windows/support/FakeDeviceCalls.h"

namespace {

// Name of physical drive 0; the fake maps it to the image file.
const char kDrive0[] = "\\\\.\\PHYSICALDRIVE0";

class WindowsDisks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The transfer buffer that unaligned sector transfers pass through.
        initIoLimits();
        // Clears the cached drive lists so this test counts drives afresh, since diskCount keeps
        // its first answer (see CountStopsAtTheFirstMissingDrive).
        initDiskLists();
        image = scratch.file("disk0.img");
        // 8 << 20 is 8 MiB: 16384 sectors of 512 bytes or 2048 of 4096, the size
        // DiskOfLargeSectorsOpensAtItsSize expects.
        ASSERT_TRUE(makeSizedFile(image, 8 << 20));
        // Opens of drive 0 through the fake reach this file; each test adds its own geometry
        // answers.
        fake.mapDevice(kDrive0, image);
    }
    void TearDown() override
    {
        // Every support the test made is gone with its last use.
        EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
        // Cleared again so lists built here do not carry into the next test.
        initDiskLists();
    }

    // The record readDiskGeometry makes of the fake's answers for drive 0.
    bool geometryOf(Disque::T_Geometry* record)
    {
        // Opens drive 0 for reading while others may read and write, the same sharing the Wine
        // test below uses.
        HANDLE handle = fake.createFile(kDrive0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        bool usable = readDiskGeometry(deviceOfHandle(handle, 0), record);
        // Closed before returning; the record is already filled, usable or not.
        fake.closeHandle(handle);
        return usable;
    }

    ScratchDirectory scratch;
    FakeDeviceCalls fake;
    std::string image;
};

}  // namespace

TEST_F(WindowsDisks, ReportedAnswersSettleIntoTheDiskDescription)
{
    const DWORD kEx = IOCTL_DISK_GET_DRIVE_GEOMETRY_EX;
    const DWORD kPlain = IOCTL_DISK_GET_DRIVE_GEOMETRY;
    // A million cylinders of 255 heads and 63 sectors with a disk size of 0, so the extended
    // detection must give the total, 1000000 × 255 × 63 = 16,065,000,000 sectors, while the last
    // cylinder is capped at 1023.
    std::string bigDisk = geometryExAnswer(diskGeometry(1000000, 255, 63, 512), 0,
                                           extendedDetection(1000000, 255, 63, 0, 512));
    // Only 1000 cylinders in the geometry but a disk size of 2000 × 255 × 63 × 512 bytes, so the
    // expected total, 32,130,000 sectors, comes from the size; the BIOS maxima 1023, 63, 254 are
    // taken as last values unchanged.
    std::string biosDisk = geometryExAnswer(diskGeometry(1000, 255, 63, 512), 2000ull * 255 * 63 * 512,
                                            biosDetection(1023, 63, 254));
    // The extended answer cut to its first 40 bytes; the case expects the plain answer's 100, 16,
    // 63 rather than these 500 cylinders.
    std::string shortEx = geometryExAnswer(diskGeometry(500, 255, 63, 512), 0, biosDetection(1023, 63, 254))
                              .substr(0, 40);
    static const struct
    {
        const char* what;
        int ex;        // 0 none, 1 bigDisk, 2 biosDisk, 3 the 40-byte answer
        DISK_GEOMETRY plain;
        bool usable;
        // Last values are zero-based: 16 heads give lastHead 15, and 100 cylinders give
        // lastCylinder 99.
        uint64_t lastHead, lastCylinder, sectors, total;
        uint16_t sectorSize;
    } cases[] = {
        { "a million cylinders stop at the last one CHS can name", 1, diskGeometry(0, 0, 0, 0), true,
          254, 1023, 63, 1000000ull * 255 * 63, 512 },
        { "4096-byte sectors", 0, diskGeometry(100, 16, 63, 4096), true, 15, 99, 63, 100 * 16 * 63, 4096 },
        { "65536-byte sectors are refused", 0, diskGeometry(100, 16, 63, 65536), false, 15, 99, 63,
          100 * 16 * 63, 32769 },
        { "the BIOS maxima are last values already, the size gives the total", 2,
          diskGeometry(1000, 255, 63, 512), true, 254, 1023, 63, 2000ull * 255 * 63, 512 },
        { "an extended answer of 40 bytes leaves it to the plain call", 3, diskGeometry(100, 16, 63, 512),
          true, 15, 99, 63, 100 * 16 * 63, 512 },
    };
    // Each case builds its own fake, so the answers of one case never reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDeviceCalls answers;
        answers.mapDevice(kDrive0, image);
        // ex 0 stands for a device that rejects the extended call with ERROR_INVALID_FUNCTION.
        if (c.ex != 0)
            answers.answerControl({ kDrive0, kEx, c.ex == 1 ? bigDisk : c.ex == 2 ? biosDisk : shortEx, 0 });
        else
            answers.answerControl({ kDrive0, kEx, "", ERROR_INVALID_FUNCTION });
        // A plain geometry of zero bytes per sector marks a case with no plain answer, so only the
        // extended answer can fill the record.
        if (c.plain.BytesPerSector != 0)
            answers.answerControl({ kDrive0, kPlain, answerBytes(c.plain), 0 });
        else
            answers.answerControl({ kDrive0, kPlain, "", ERROR_INVALID_FUNCTION });
        HANDLE handle = answers.createFile(kDrive0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        Disque::T_Geometry record;
        // The record is compared even for the refused case: its geometry (15, 99, 63) is still
        // recorded when the sector size is refused.
        EXPECT_EQ(readDiskGeometry(deviceOfHandle(handle, 0), &record), c.usable);
        answers.closeHandle(handle);
        EXPECT_EQ(record.lastHead, c.lastHead);
        EXPECT_EQ(record.lastCylinder, c.lastCylinder);
        EXPECT_EQ(record.sectorsPerTrack, c.sectors);
        EXPECT_EQ(record.diskSectorCount, c.total);
        EXPECT_EQ(record.bytesPerSector, c.sectorSize);
        // Every case expects accessKind 0.
        EXPECT_EQ(record.accessKind, 0);
    }
}

TEST_F(WindowsDisks, DiskOfLargeSectorsOpensAtItsSize)
{
    // 32 × 4 × 16 = 2048 sectors of 4096 bytes, 8 MiB, the whole image.
    fake.answerControl({ kDrive0, IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(diskGeometry(32, 4, 16, 4096)), 0 });
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->getSectorSize(), 4096);
    EXPECT_EQ(disk->getSectorCount(), 32u * 4 * 16);
    // Opened for writing, the handle through the opening rule's first try.
    EXPECT_TRUE(disk->isWritable());
    // A single read-write open shows that the first attempt succeeded.
    EXPECT_EQ(fake.lines("open \\\\.\\PHYSICALDRIVE0 rw").size(), 1u);
    disk->release(0);
    EXPECT_EQ(fake.lines("flush \\\\.\\PHYSICALDRIVE0").size(), 2u);   // after the geometry, at release
}

TEST_F(WindowsDisks, DiskOfSectorsAbove32KIsRefused)
{
    fake.answerControl({ kDrive0, IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(diskGeometry(32, 4, 16, 65536)), 0 });
    // Sectors of 65536 bytes exceed the 32 KiB limit, so no disk is made.
    EXPECT_EQ(openDiskByIndex(0), nullptr);
    // The handle of the refused disk is not kept.
    EXPECT_EQ(fake.lines("close \\\\.\\PHYSICALDRIVE0").size(), 1u);
}

TEST_F(WindowsDisks, ReadOnlyDriveOpensNotWritable)
{
    fake.answerControl({ kDrive0, IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(diskGeometry(32, 4, 16, 512)), 0 });
    // With opens of drive 0 refused by ERROR_ACCESS_DENIED, a disk is still made, only not
    // writable.
    fake.refuseOpen(kDrive0, ERROR_ACCESS_DENIED, true);
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(disk->isWritable());
    disk->release(0);
}

TEST_F(WindowsDisks, CountStopsAtTheFirstMissingDrive)
{
    // Drives 0, 1 and 3 exist but drive 2 does not, so the count stops at 2 and drive 3 is never
    // counted.
    fake.mapDevice("\\\\.\\PHYSICALDRIVE1", image);
    fake.mapDevice("\\\\.\\PHYSICALDRIVE3", image);
    EXPECT_EQ(diskCount(), 2);
    // Counted once: later calls ask nothing.
    size_t asked = fake.journal.size();
    EXPECT_EQ(diskCount(), 2);
    EXPECT_EQ(fake.journal.size(), asked);
    // Counting only probes: no access to the data is asked.
    EXPECT_EQ(fake.lines("open \\\\.\\PHYSICALDRIVE0 r").size(), 1u);
    // Drive 2 is asked once and refused; that refusal ends the count.
    EXPECT_TRUE(fake.lines("refused \\\\.\\PHYSICALDRIVE2").size() == 1u);
    EXPECT_EQ(diskDeviceName(0), nullptr);
}

TEST_F(WindowsDisks, GeometryListPutsTheBiosCandidateFirst)
{
    // BIOS maxima with last head 239 give a candidate of 240 heads, which tells it apart from the
    // plain answer's 255.
    std::string bios = geometryExAnswer(diskGeometry(1000, 255, 63, 512), 0, biosDetection(1023, 63, 239));
    fake.answerControl({ kDrive0, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, bios, 0 });
    fake.answerControl({ kDrive0, IOCTL_DISK_GET_DRIVE_GEOMETRY, answerBytes(diskGeometry(1000, 255, 63, 512)), 0 });
    Disque* disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    Support_Bloc::T_GeometryList list = disk->listGeometries();
    ASSERT_GE(list.getSize(), 2u);
    // Only the last two entries are checked: the BIOS candidate (origin 1) just before the plain
    // one (origin 2).
    const Support_Bloc::T_HeadsSectorsNumber& bios0 = list[list.getSize() - 2];
    const Support_Bloc::T_HeadsSectorsNumber& plain = list[list.getSize() - 1];
    EXPECT_EQ(bios0.origin, 1);
    EXPECT_EQ(bios0.heads, 240);
    EXPECT_EQ(plain.origin, 2);
    EXPECT_EQ(plain.heads, 255);
    disk->release(0);

    // Another detection: its candidate comes after the plain one.
    std::string other = geometryExAnswer(diskGeometry(1000, 128, 32, 512), 0, extendedDetection(1000, 128, 32, 0, 512));
    // Replaces drive 0's extended answer; the reopened disk reads its geometry again.
    fake.answerControl({ kDrive0, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, other, 0 });
    disk = openDiskByIndex(0);
    ASSERT_NE(disk, nullptr);
    list = disk->listGeometries();
    ASSERT_GE(list.getSize(), 2u);
    // With 128 heads from the extended detection, the plain 255 now sits second to last and the
    // detected 128 comes last.
    EXPECT_EQ(list[list.getSize() - 2].origin, 1);
    EXPECT_EQ(list[list.getSize() - 2].heads, 255);
    EXPECT_EQ(list[list.getSize() - 1].origin, 2);
    EXPECT_EQ(list[list.getSize() - 1].heads, 128);
    disk->release(0);
}

// Wine's own disk 0, opened for reading only: a fixed geometry, and reads
// that fail. A failed read of one sector leaves zeros.
TEST(WineDisk, OwnDiskGivesItsGeometryAndZerosForItsFailedRead)
{
    // The real system call, not the fake: this test needs Wine's own disk 0.
    HANDLE handle = CreateFileA("\\\\.\\PhysicalDrive0", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this Wine has no disk 0";
    Disque::T_Geometry record;
    EXPECT_TRUE(readDiskGeometry(deviceOfHandle(handle, 0), &record));
    EXPECT_EQ(record.lastHead, 254u);
    EXPECT_EQ(record.sectorsPerTrack, 63u);
    EXPECT_EQ(record.lastCylinder, 1023u);
    // 160650000 = 10000 × 255 × 63, so the size gives 10000 cylinders although the last cylinder
    // stops at 1023.
    EXPECT_EQ(record.diskSectorCount, 160650000u);
    std::vector<unsigned char> sector(512, 0xAA);
    // The buffer starts as 0xAA, so zeros after a failed read show that the read cleared it; a
    // successful read is not checked.
    if (!diskReadSectors(deviceOfHandle(handle, 0), 0, 1, 512, sector.data())) {
        EXPECT_EQ(sector, std::vector<unsigned char>(512, 0));
    }
    CloseHandle(handle);
}
