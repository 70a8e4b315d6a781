// LockManager_test.cpp -- the Windows locks through the fake device calls:
// shared drive locks, the delayed retry, read-only volumes, the give-back
// of a support's locks, and the DOS lock functions of Windows 9x.
#include "imaging/supports/LockManager.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/devices/DriveLocks.h"
#include "windows/devices/SystemHandle.h"
#include "windows/support/FakeDeviceCalls.h"
#include "windows/support/RecordedPauses.h"
#include "windows/support/Win9xChannel.h"

namespace {

// The size of the drive-lock table: what a search finds for no lock.
size_t noDriveLock()
{
    // Tests compare a letter's search result with this value to tell whether that letter still
    // holds a lock.
    return findDriveLock('#');
}

// Each test names drives and volumes of its own: the lock manager remembers
// for the whole run what it has locked once.
class WindowsLocks : public ::testing::Test
{
protected:
    // Each device path the fake maps reads and writes this 4096-byte file of zeros.
    void SetUp() override
    {
        medium = scratch.file("medium.img");
        FILE* file = fopen(medium.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::vector<char> zeros(4096);
        fwrite(zeros.data(), 1, zeros.size(), file);
        fclose(file);
    }

    // Builds a path such as \\.\C:, the form the fake maps and the journal records.
    static std::string drivePath(char letter) { return std::string("\\\\.\\") + letter + ":"; }

    // Builds the journal line of one control call, with its code in upper-case hex: a code of 0x2A
    // gives "control \\.\C: 2A".
    static std::string controlLine(const std::string& name, DWORD code)
    {
        char text[16];
        snprintf(text, sizeof(text), " %lX", (unsigned long)code);
        return "control " + name + text;
    }

    // Counts only lines that match exactly, so a test can tell how many times one call on one path
    // reached the fake.
    size_t count(const std::string& line) const
    {
        size_t n = 0;
        for (const std::string& entry : fake.journal)
            n += entry == line;
        return n;
    }

    ScratchDirectory scratch;
    std::string medium;
    FakeDeviceCalls fake;
    RecordedPauses pauses;
};

// lockDrive and lockDevice("C:") reach the same entry: one open, one lock control, one handle for
// both holders.
TEST_F(WindowsLocks, TwoLocksOfADriveShareOneOpenAndTheLastReleaseDismounts)
{
    fake.mapDevice(drivePath('C'), medium);
    DeviceHandle first, second;
    // Both flags start true so the test sees lockDrive set them to false.
    bool fat32Form = true, readOnly = true;
    ASSERT_EQ(nullptr, lockDrive('C', &first, &fat32Form, &readOnly));
    EXPECT_FALSE(fat32Form);
    EXPECT_FALSE(readOnly);
    ASSERT_EQ(nullptr, LockManager::lockDevice("C:", &second, &fat32Form, &readOnly));
    EXPECT_EQ(first.handle, second.handle);
    EXPECT_EQ('C', second.drive);
    EXPECT_EQ(1u, fake.lines("open ").size());
    EXPECT_EQ(1u, count(controlLine(drivePath('C'), FSCTL_LOCK_VOLUME)));

    // Releasing by name drops one of the two holders only: no dismount, and the entry stays in the
    // table.
    LockManager::unlockDevice("C:");
    EXPECT_EQ(0u, count(controlLine(drivePath('C'), FSCTL_DISMOUNT_VOLUME)));
    EXPECT_LT(findDriveLock('C'), noDriveLock());

    // The journal is cut here so that only the calls of the last release are compared, in their
    // order: flush, dismount, unlock, close.
    size_t before = fake.journal.size();
    LockManager::unlockDeviceByFd(first);
    std::vector<std::string> release(fake.journal.begin() + before, fake.journal.end());
    std::vector<std::string> expected = {
        "flush " + drivePath('C'),
        controlLine(drivePath('C'), FSCTL_DISMOUNT_VOLUME),
        controlLine(drivePath('C'), FSCTL_UNLOCK_VOLUME),
        "close " + drivePath('C'),
    };
    EXPECT_EQ(expected, release);
    EXPECT_EQ(noDriveLock(), findDriveLock('C'));
    EXPECT_TRUE(pauses.pauses.empty());
}

// A lowercase letter opens the same path as its uppercase one; a first refusal tries the lock
// once, pauses never, closes the handle, leaves the refusal's code in GetLastError and keeps no
// entry.
TEST_F(WindowsLocks, ARefusedLockFailsAtOnceTheFirstTime)
{
    fake.mapDevice(drivePath('R'), medium);
    fake.answerControl({ drivePath('R'), FSCTL_LOCK_VOLUME, "", ERROR_ACCESS_DENIED });
    DeviceHandle device;
    bool fat32Form, readOnly;
    EXPECT_STREQ(messageText(msgDeviceCannotLock), lockDrive('r', &device, &fat32Form, &readOnly));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, systemHandleOf(device));
    EXPECT_TRUE(pauses.pauses.empty());
    EXPECT_EQ(1u, count(controlLine(drivePath('R'), FSCTL_LOCK_VOLUME)));
    EXPECT_EQ(1u, count("close " + drivePath('R')));
    EXPECT_EQ(noDriveLock(), findDriveLock('R'));
}

// The drive was locked once already, so a refusal now waits 3000 and tries again: three lock
// controls in all, the first from the earlier success.
TEST_F(WindowsLocks, ARefusedLockOfADriveLockedBeforeWaitsAndTriesOnceMore)
{
    fake.mapDevice(drivePath('S'), medium);
    DeviceHandle device;
    bool fat32Form, readOnly;
    ASSERT_EQ(nullptr, lockDrive('S', &device, &fat32Form, &readOnly));
    LockManager::unlockDevice("S:");

    fake.answerControl({ drivePath('S'), FSCTL_LOCK_VOLUME, "", ERROR_ACCESS_DENIED });
    EXPECT_STREQ(messageText(msgDeviceCannotLock), lockDrive('S', &device, &fat32Form, &readOnly));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(std::vector<unsigned>{ 3000 }, pauses.pauses);
    EXPECT_EQ(3u, count(controlLine(drivePath('S'), FSCTL_LOCK_VOLUME)));
    EXPECT_EQ(2u, count("close " + drivePath('S')));
}

// A read-write open refused for write protection is followed by a read-only open, and that lock is
// reported read-only.
TEST_F(WindowsLocks, AVolumeThatOpensOnlyForReadingIsLockedReadOnly)
{
    const std::string volume = "\\\\?\\Volume{00000000-0000-0000-0000-00000000d1e5}";
    fake.mapDevice(volume, medium);
    fake.refuseOpen(volume, ERROR_WRITE_PROTECT, true);
    DeviceHandle handle;
    // readOnly starts false so the test sees lockDevice set it.
    bool flag, readOnly = false;
    ASSERT_EQ(nullptr, LockManager::lockDevice(volume.c_str(), &handle, &flag, &readOnly));
    EXPECT_TRUE(readOnly);
    EXPECT_NE(INVALID_HANDLE_VALUE, systemHandleOf(handle));
    // The handle lockDevice hands back is the one logicalLockHandle keeps for the volume name.
    EXPECT_EQ(handle.handle, LockManager::logicalLockHandle(volume.c_str()).handle);
    EXPECT_EQ(1u, count("refused " + volume + " rw"));
    EXPECT_EQ(1u, count("open " + volume + " r"));
    EXPECT_EQ(1u, count(controlLine(volume, FSCTL_LOCK_VOLUME)));

    // Unlocking the volume dismounts it and drops the handle kept under its name.
    LockManager::unlockDevice(volume.c_str());
    EXPECT_EQ(1u, count(controlLine(volume, FSCTL_DISMOUNT_VOLUME)));
    EXPECT_EQ(INVALID_HANDLE_VALUE, systemHandleOf(LockManager::logicalLockHandle(volume.c_str())));
}

// This path is never mapped, so the fake's open fails: lockDevice answers msgDeviceCannotRead and
// no handle is kept.
TEST_F(WindowsLocks, ADeviceThatCannotBeOpenedIsNotLocked)
{
    const std::string volume = "\\\\?\\GLOBALROOT\\Device\\Harddisk9\\Partition9";
    DeviceHandle handle;
    bool flag, readOnly;
    EXPECT_STREQ(messageText(msgDeviceCannotRead),
                 LockManager::lockDevice(volume.c_str(), &handle, &flag, &readOnly));
    EXPECT_EQ(INVALID_HANDLE_VALUE, systemHandleOf(handle));
    EXPECT_EQ(INVALID_HANDLE_VALUE, systemHandleOf(LockManager::logicalLockHandle(volume.c_str())));
}

// A support's names lock one by one through lockDevice, which tells a drive
// name from a volume name; at a refusal the names locked are given back.
TEST_F(WindowsLocks, DriveAndVolumeNamesLockTheirOwnWayAndAMountNameNotAtAll)
{
    const std::string volume = "\\\\?\\Volume{00000000-0000-0000-0000-0000000000e0}";
    fake.mapDevice(drivePath('E'), medium);
    fake.mapDevice(volume, medium);
    // The volume opens, but its lock control is answered with a sharing violation.
    fake.answerControl({ volume, FSCTL_LOCK_VOLUME, "", ERROR_SHARING_VIOLATION });
    DeviceHandle device;
    bool flag, readOnly;
    // lockDevice accepts "0:" as a success without any device call: the journal stays empty.
    EXPECT_EQ(nullptr, LockManager::lockDevice("0:", &device, &flag, &readOnly));
    EXPECT_TRUE(fake.journal.empty());
    ASSERT_EQ(nullptr, LockManager::lockDevice("E:", &device, &flag, &readOnly));
    EXPECT_EQ('E', device.drive);
    // The volume's refusal leaves E's lock in place; only E is dismounted at its release, and the
    // volume never.
    EXPECT_STREQ(messageText(msgDeviceCannotLock), LockManager::lockDevice(volume.c_str(), &device, &flag, &readOnly));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, systemHandleOf(LockManager::logicalLockHandle(volume.c_str())));

    LockManager::unlockDevice("E:");
    EXPECT_EQ(noDriveLock(), findDriveLock('E'));
    EXPECT_EQ(1u, count(controlLine(drivePath('E'), FSCTL_DISMOUNT_VOLUME)));
    EXPECT_EQ(0u, count(controlLine(volume, FSCTL_DISMOUNT_VOLUME)));
}

// A letter such as '~' succeeds at once, with no handle and no call to the fake.
TEST_F(WindowsLocks, LettersOutsideTheHandledOnesSucceedWithoutALock)
{
    DeviceHandle device;
    bool fat32Form, readOnly;
    EXPECT_EQ(nullptr, lockDrive('~', &device, &fat32Form, &readOnly));
    EXPECT_EQ(INVALID_HANDLE_VALUE, systemHandleOf(device));
    EXPECT_TRUE(fake.journal.empty());
}

// Windows 9x: the drive is locked through INT 21h AX=440Dh in two levels.
using Win9xLocks = Win9xChannel;

// After the 484A form is refused, the drive is locked with 84A at two levels (edx 0 then 4); the
// shared second lock and the release by name add no interrupt, and the last release sends two 86A
// calls.
TEST_F(Win9xLocks, ADriveRefusingTheFat32CategoryIsLockedAndUnlockedInTheOlderOne)
{
    fake.answerInterrupt(true, 0x0001);       // 484Ah refused
    DeviceHandle device;
    bool fat32Form = true, readOnly;
    ASSERT_EQ(nullptr, lockDrive('D', &device, &fat32Form, &readOnly));
    EXPECT_FALSE(fat32Form);
    EXPECT_EQ(INVALID_HANDLE_VALUE, systemHandleOf(device));
    EXPECT_EQ('D', device.drive);

    DeviceHandle shared;
    ASSERT_EQ(nullptr, lockDrive('D', &shared, &fat32Form, &readOnly));
    LockManager::unlockDevice("D:");
    LockManager::unlockDeviceByFd(shared);
    std::vector<std::string> expected = {
        "int 21 eax=440D ebx=4 ecx=484A edx=0",
        "int 21 eax=440D ebx=4 ecx=84A edx=0",
        "int 21 eax=440D ebx=4 ecx=84A edx=4",
        "int 21 eax=440D ebx=4 ecx=86A edx=0",
        "int 21 eax=440D ebx=4 ecx=86A edx=0",
    };
    EXPECT_EQ(expected, fake.lines("int "));
    EXPECT_EQ(noDriveLock(), findDriveLock('D'));
}

// The code of the second refusal, 5, is the one GetLastError reports; only two interrupts are made
// and no lock is kept.
TEST_F(Win9xLocks, ADriveRefusingBothCategoriesReportsTheFailingCode)
{
    fake.answerInterrupt(true, 0x0001);
    fake.answerInterrupt(true, 0x0005);
    DeviceHandle device;
    bool fat32Form, readOnly;
    EXPECT_STREQ(messageText(msgDeviceCannotLock), lockDrive('F', &device, &fat32Form, &readOnly));
    EXPECT_EQ(5u, GetLastError());
    EXPECT_EQ(2u, fake.lines("int ").size());
    EXPECT_EQ(noDriveLock(), findDriveLock('F'));
}

// The first level succeeds and the second is refused with 0x21, so one 486A call undoes the first
// level before the error is returned.
TEST_F(Win9xLocks, ASecondLevelRefusedUnlocksTheFirst)
{
    fake.answerInterrupt(false, 0x440D);
    fake.answerInterrupt(true, 0x0021);
    DeviceHandle device;
    bool fat32Form, readOnly;
    EXPECT_STREQ(messageText(msgDeviceCannotLock), lockDrive('G', &device, &fat32Form, &readOnly));
    EXPECT_EQ(0x21u, GetLastError());
    std::vector<std::string> expected = {
        "int 21 eax=440D ebx=7 ecx=484A edx=0",
        "int 21 eax=440D ebx=7 ecx=484A edx=4",
        "int 21 eax=440D ebx=7 ecx=486A edx=0",
    };
    EXPECT_EQ(expected, fake.lines("int "));
}

// The first take locks with 484B at two levels; the second take and the first release reach no
// interrupt, and the last release sends two 486B calls.
TEST_F(Win9xLocks, APhysicalLockIsSharedByReadersAndCountedToItsLastRelease)
{
    DeviceHandle disk = deviceOfHandle(INVALID_HANDLE_VALUE, 0x80);
    ASSERT_EQ(nullptr, LockManager::takePhysicalLock(disk, false));
    ASSERT_EQ(nullptr, LockManager::takePhysicalLock(disk, true));
    EXPECT_EQ(2u, fake.lines("int ").size());
    LockManager::releasePhysicalLock(disk);
    EXPECT_EQ(2u, fake.lines("int ").size());
    LockManager::releasePhysicalLock(disk);
    std::vector<std::string> expected = {
        "int 21 eax=440D ebx=80 ecx=484B edx=0",
        "int 21 eax=440D ebx=80 ecx=484B edx=4",
        "int 21 eax=440D ebx=80 ecx=486B edx=0",
        "int 21 eax=440D ebx=80 ecx=486B edx=0",
    };
    EXPECT_EQ(expected, fake.lines("int "));
    // After the last release, the lookup for 0x80 finds what the lookup for a never locked 0x81
    // finds.
    EXPECT_EQ(LockManager::findPhysicalLock(deviceOfHandle(INVALID_HANDLE_VALUE, 0x81)), LockManager::findPhysicalLock(disk));
}

}  // namespace
