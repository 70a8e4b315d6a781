// Device locks: exclusive opens shared by path, fcntl locks, and the
// refusal of devices that the host has mounted. Plain files stand for
// devices; real exclusivity is checked on loop devices over image files.
#include "imaging/supports/LockManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "linux/DeviceDescriptor.h"
#include "linux/LinuxMessages.h"
#include "support/CommandOutput.h"
#include "support/HostTablesGuard.h"
#include "support/LoopDevice.h"
#include "support/TestMount.h"

static size_t openDescriptorCount()
{
    size_t count = 0;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr)
        return 0;
    while (readdir(directory) != nullptr)
        ++count;
    closedir(directory);
    return count;
}

static bool isOpen(int descriptor)
{
    return fcntl(descriptor, F_GETFD) != -1;
}

// The kind of fcntl lock that this process holds on path: "READ", "WRITE"
// or "" (none), from /proc/locks.
static std::string heldLock(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return "?";
    FILE* locks = fopen("/proc/locks", "r");
    if (locks == nullptr)
        return "?";
    std::string found;
    char line[512];
    while (fgets(line, sizeof(line), locks) != nullptr) {
        char kind[16], mode[16], access[16], device[64];
        long pid;
        if (sscanf(line, "%*s %15s %15s %15s %ld %63s", kind, mode, access, &pid, device) != 5)
            continue;
        const char* inode = strrchr(device, ':');
        if (strcmp(kind, "POSIX") == 0 && pid == (long)getpid() && inode != nullptr &&
            strtoull(inode + 1, nullptr, 10) == (unsigned long long)status.st_ino)
            found = access;
    }
    fclose(locks);
    return found;
}

// Another open file description of path holding a write lock: it conflicts
// with this process's own fcntl locks. Returns its descriptor or -1.
static int holdConflictingLock(const std::string& path)
{
    int descriptor = open(path.c_str(), O_RDWR);
    if (descriptor < 0)
        return -1;
    struct flock lock;
    memset(&lock, 0, sizeof(lock));
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

class LockManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No device of the scratch host is mounted unless a test says so.
        host.write("mtab", "");
        for (const char* name : { "sdb", "sdb1", "sdb2", "sdb12", "sdbx", "disk" })
            host.write(name, std::string(4096, '\0'));
    }

    std::string path(const char* name) const { return host.file(name); }

    HostTablesGuard host;
};

TEST_F(LockManagerTest, SamePathSharesOneDescriptorUntilTheLastUnlock)
{
    const std::string disk = path("disk");
    DeviceHandle first = noDeviceHandle(), second = noDeviceHandle();
    bool flag = true, readOnly = true;
    ASSERT_EQ(LockManager::lockDevice(disk.c_str(), &first, &flag, &readOnly), nullptr);
    ASSERT_GE(descriptorOf(first), 0);
    EXPECT_FALSE(flag);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(heldLock(disk), "WRITE");
    ASSERT_EQ(LockManager::lockDevice(disk.c_str(), &second, &flag, &readOnly), nullptr);
    EXPECT_EQ(descriptorOf(second), descriptorOf(first));
    EXPECT_EQ(descriptorOf(LockManager::logicalLockHandle(disk.c_str())), descriptorOf(first));

    LockManager::unlockDevice(disk.c_str());
    EXPECT_TRUE(isOpen(descriptorOf(first)));
    EXPECT_EQ(heldLock(disk), "WRITE");
    LockManager::unlockDeviceByFd(first);
    EXPECT_FALSE(isOpen(descriptorOf(first)));
    EXPECT_EQ(heldLock(disk), "");
    EXPECT_EQ(descriptorOf(LockManager::logicalLockHandle(disk.c_str())), -1);

    LockManager::unlockDevice(disk.c_str());      // no lock left: nothing happens
    LockManager::releaseLogicalLock(12345);
}

TEST_F(LockManagerTest, PathsThatAreNotHostPathsSucceedUnlocked)
{
    size_t before = openDescriptorCount();
    for (const char* name : { "//1/image", "relative/path", "" }) {
        SCOPED_TRACE(name);
        DeviceHandle descriptor = deviceOfDescriptor(7);
        bool flag = true, readOnly = true;
        EXPECT_EQ(LockManager::lockDevice(name, &descriptor, &flag, &readOnly), nullptr);
        EXPECT_EQ(descriptorOf(descriptor), -1);
        EXPECT_FALSE(readOnly);
        EXPECT_EQ(descriptorOf(LockManager::logicalLockHandle(name)), -1);
    }
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_EQ(LockManager::findLogicalLock(nullptr), LockManager::findLogicalLock("/none"));
}

TEST_F(LockManagerTest, RefusalsLeaveNoLockAndNothingOpen)
{
    const std::string disk = path("disk");
    int other = holdConflictingLock(disk);
    ASSERT_GE(other, 0);
    host.write("mtab", path("sdb1") + " /mnt ext4 rw 0 0\n");
    static const struct {
        const char* name;
        LinuxMessage message;
    } cases[] = {
        { "missing", msgLockCannotReadDevice },
        { "disk", msgLockCannotLock },            // another holder's lock
        { "sdb1", msgLockDeviceInUse },           // mounted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = openDescriptorCount();
        DeviceHandle descriptor = deviceOfDescriptor(7);
        bool flag = true, readOnly = true;
        const char* refusal = LockManager::lockDevice(path(c.name).c_str(), &descriptor, &flag, &readOnly);
        EXPECT_STREQ(refusal, messageText(c.message));
        EXPECT_EQ(descriptorOf(descriptor), -1);
        EXPECT_EQ(openDescriptorCount(), before);
        EXPECT_EQ(descriptorOf(LockManager::logicalLockHandle(path(c.name).c_str())), -1);
    }
    close(other);
}

TEST_F(LockManagerTest, DiskIsRefusedWhenItOrOneOfItsPartitionsIsMounted)
{
    static const struct {
        const char* locked;
        const char* mounted;
        bool refused;
    } cases[] = {
        { "sdb", "sdb1", true },       // a partition of the disk
        { "sdb", "sdb12", true },
        { "sdb", "sdb", true },
        { "sdb", "sdbx", false },      // another name, not a partition
        { "sdb1", "sdb", true },       // the partition's whole disk
        { "sdb1", "sdb1", true },
        { "sdb2", "sdb1", false },     // a sibling partition
        { "sdb12", "sdb1", false },    // partitions compare exactly
        { "sdb1", "sdb12", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locked) + " while " + c.mounted + " is mounted");
        host.write("mtab", "proc /proc proc rw 0 0\n" + path(c.mounted) + " /mnt ext4 rw 0 0\n");
        DeviceHandle descriptor = noDeviceHandle();
        bool flag, readOnly;
        const char* refusal = LockManager::lockDevice(path(c.locked).c_str(), &descriptor, &flag, &readOnly);
        if (c.refused) {
            EXPECT_STREQ(refusal, messageText(msgLockDeviceInUse));
            EXPECT_EQ(descriptorOf(descriptor), -1);
            EXPECT_EQ(heldLock(path(c.locked)), "");
        } else {
            EXPECT_EQ(refusal, nullptr);
            EXPECT_GE(descriptorOf(descriptor), 0);
            LockManager::unlockDevice(path(c.locked).c_str());
        }
        EXPECT_EQ(descriptorOf(LockManager::logicalLockHandle(path(c.locked).c_str())), -1);
    }
}

TEST_F(LockManagerTest, DeviceOpenedOnlyForReadingGetsASharedLock)
{
    // Without root a file without write permission does; root writes
    // anything but what lies on a read-only mount.
    mkdir(path("data").c_str(), 0700);
    mkdir(path("ro").c_str(), 0700);
    host.write("data/disk", std::string(4096, '\0'));
    std::string device = path("data/disk");
    TestMount readOnly(path("ro"));
    if (geteuid() != 0) {
        chmod(device.c_str(), 0444);
    } else {
        if (!readOnly.mount("--bind " + shellQuote(path("data"))))
            GTEST_SKIP() << "cannot make a read-only mount";
        readOnly.mount("-o remount,ro,bind");
        device = path("ro/disk");
    }
    int probe = open(device.c_str(), O_RDWR);
    if (probe >= 0) {
        close(probe);
        GTEST_SKIP() << "the file still opens for writing";
    }
    DeviceHandle descriptor = noDeviceHandle();
    bool flag, isReadOnly = false;
    EXPECT_EQ(LockManager::lockDevice(device.c_str(), &descriptor, &flag, &isReadOnly), nullptr);
    EXPECT_GE(descriptorOf(descriptor), 0);
    EXPECT_TRUE(isReadOnly);
    EXPECT_EQ(heldLock(device), "READ");
    DeviceHandle second = noDeviceHandle();
    isReadOnly = false;
    EXPECT_EQ(LockManager::lockDevice(device.c_str(), &second, &flag, &isReadOnly), nullptr);
    EXPECT_TRUE(isReadOnly);                      // shared with the flags
    LockManager::unlockDeviceByFd(descriptor);
    LockManager::unlockDeviceByFd(descriptor);
    EXPECT_FALSE(isOpen(descriptorOf(descriptor)));
}

TEST_F(LockManagerTest, PhysicalLocksAreCountedPerDescriptor)
{
    const std::string disk = path("disk");
    int descriptor = open(disk.c_str(), O_RDWR);
    ASSERT_GE(descriptor, 0);
    DeviceHandle device = deviceOfDescriptor(descriptor);

    EXPECT_EQ(LockManager::takePhysicalLock(device, false), nullptr);
    EXPECT_EQ(heldLock(disk), "WRITE");
    EXPECT_EQ(LockManager::takePhysicalLock(device, true), nullptr);   // covered by the write lock
    LockManager::releasePhysicalLock(device);
    EXPECT_EQ(heldLock(disk), "WRITE");
    LockManager::releasePhysicalLock(device);
    EXPECT_EQ(heldLock(disk), "");
    EXPECT_TRUE(isOpen(descriptor));              // its owner closes it

    EXPECT_EQ(LockManager::takePhysicalLock(device, true), nullptr);
    EXPECT_EQ(heldLock(disk), "READ");
    EXPECT_EQ(LockManager::takePhysicalLock(device, false), nullptr);  // upgraded by the kernel
    EXPECT_EQ(heldLock(disk), "WRITE");
    LockManager::releasePhysicalLock(device);  // the read use ends, the write use holds
    EXPECT_EQ(heldLock(disk), "WRITE");
    LockManager::releasePhysicalLock(device);
    EXPECT_EQ(heldLock(disk), "");
    EXPECT_EQ(LockManager::findPhysicalLock(device), LockManager::findPhysicalLock(deviceOfDescriptor(-5)));

    EXPECT_EQ(LockManager::takePhysicalLock(deviceOfDescriptor(-1), false), nullptr);          // nothing to lock
    LockManager::releasePhysicalLock(deviceOfDescriptor(-1));
    LockManager::releasePhysicalLock(device);                          // none held: ignored
    close(descriptor);
}

TEST_F(LockManagerTest, PhysicalLockRefusedWhileAnotherHoldsTheDevice)
{
    const std::string disk = path("disk");
    int descriptor = open(disk.c_str(), O_RDWR);
    ASSERT_GE(descriptor, 0);
    DeviceHandle device = deviceOfDescriptor(descriptor);
    int other = holdConflictingLock(disk);
    ASSERT_GE(other, 0);
    size_t none = LockManager::findPhysicalLock(deviceOfDescriptor(-5));
    EXPECT_STREQ(LockManager::takePhysicalLock(device, true), messageText(msgLockCannotLock));
    EXPECT_EQ(LockManager::findPhysicalLock(device), none);
    close(other);
    close(descriptor);
}

// ---------------------------------------------------------------------------
// Loop devices over an image file with two partitions. Skipped without the
// rights or the tools; never touches a host disk.

class LoopDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "loop devices need root";
        image = scratch.file("disk.img");
        mountPoint = scratch.file("mnt");
        mkdir(mountPoint.c_str(), 0700);
        if (runCommand("truncate -s 16M '" + image + "' && printf 'label: dos\\n,8M\\n,\\n' | sfdisk -q '" +
                       image + "' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "cannot build the image";
    }

    // The image with its partitions, attached while the test lasts; empty
    // on failure.
    std::string attach(bool readOnly)
    {
        loops.emplace_back(new LoopDevice(image, true, readOnly));
        return loops.back()->path();
    }

    bool mountFirstPartition(const std::string& device)
    {
        mounted.reset(new TestMount(mountPoint));
        return runCommand("mkfs.ext4 -q '" + device + "p1' >/dev/null 2>&1") == 0 &&
               mounted->mount(shellQuote(device + "p1"));
    }

    ScratchDirectory scratch;
    std::string image, mountPoint;
    // Declared after the scratch directory: they go before it.
    std::vector<std::unique_ptr<LoopDevice>> loops;
    std::unique_ptr<TestMount> mounted;
};

TEST_F(LoopDiskTest, WholeDiskAndMountedPartitionRefusedOtherPartitionLocked)
{
    std::string disk = attach(false);
    if (disk.empty() || loops.back()->partition(1).empty() || loops.back()->partition(2).empty())
        GTEST_SKIP() << "no partitioned loop device";
    if (!mountFirstPartition(disk))
        GTEST_SKIP() << "cannot mount ext4 on a loop partition";

    // The kernel refuses the exclusive opens (EBUSY). The mount table
    // names the partition, which is refused as mounted; the family rules
    // take /dev/loopN for a partition of /dev/loop, so they do not see the
    // whole disk's mounted partition: it is refused as busy.
    static const struct {
        const char* suffix;
        bool refused;
        LinuxMessage message;
    } cases[] = {
        { "", true, msgLockCannotLock },
        { "p1", true, msgLockDeviceInUse },
        { "p2", false, msgLockCannotLock },
    };
    for (const auto& c : cases) {
        std::string device = disk + c.suffix;
        SCOPED_TRACE(device);
        size_t before = openDescriptorCount();
        DeviceHandle descriptor = noDeviceHandle();
        bool flag, readOnly;
        const char* refusal = LockManager::lockDevice(device.c_str(), &descriptor, &flag, &readOnly);
        if (c.refused) {
            EXPECT_STREQ(refusal, messageText(c.message));
            EXPECT_EQ(descriptorOf(descriptor), -1);
            EXPECT_EQ(openDescriptorCount(), before);
        } else {
            ASSERT_EQ(refusal, nullptr);
            EXPECT_FALSE(readOnly);
            EXPECT_EQ(heldLock(device), "WRITE");
            // Exclusive: nobody else opens it exclusively meanwhile.
            EXPECT_EQ(open(device.c_str(), O_RDONLY | O_EXCL), -1);
            EXPECT_EQ(errno, EBUSY);
            LockManager::unlockDevice(device.c_str());
            int again = open(device.c_str(), O_RDONLY | O_EXCL);
            EXPECT_GE(again, 0);
            if (again >= 0)
                close(again);
        }
    }
    // Busy but not mounted: another holder's exclusive open.
    std::string other = disk + "p2";
    int holder = open(other.c_str(), O_RDONLY | O_EXCL);
    ASSERT_GE(holder, 0);
    DeviceHandle descriptor = noDeviceHandle();
    bool flag, readOnly;
    EXPECT_STREQ(LockManager::lockDevice(other.c_str(), &descriptor, &flag, &readOnly),
                 messageText(msgLockCannotLock));
    close(holder);
}
