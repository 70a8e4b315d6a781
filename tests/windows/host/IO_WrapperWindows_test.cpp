// The mount table's drive-letter paths: drive names of the host, "N:" of
// the mounts, '\' between names, and the marks that refuse a drive changed
// both through the host and through a mount or a restore. The host is a
// driver in memory over a made-up set of drives, but for the last tests,
// which ask the running system.
#include "imaging/io/IO_Wrapper.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "imaging/io/HostPaths.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/MountTableFixture.h"

// Drives C:, D:, E:, F:, G: and Z:, no Q:.
class DriveLetterPaths : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        // Each drive letter is added with itself as both arguments; Q: is left out so the cases
        // that name q: meet a drive that does not exist.
        for (const char* drive : { "C:", "D:", "E:", "F:", "G:", "Z:" })
            hostSystem.addMount(drive, drive);
        // The host is made after the drives are added, and it is the driver every drive path must
        // resolve to in the checks below.
        host = makeHost();
    }

    // The host's current directory becomes directory, a drive path: the
    // in-memory host holds it as a directory of that name.
    void standOn(const char* directory)
    {
        // The directory is added before it is made current, so the current directory always names
        // a directory the in-memory host holds.
        host->addDirectory(directory);
        host->setCurrentDirectoryText(directory);
    }

    // Creates a host file by path; true when it was made.
    bool createFile(const char* path)
    {
        // A null file means the wrapper refused the path or the host failed; the wrapper's error
        // code then tells which, and the tests read it right after.
        IO_File* file = IO_Wrapper::openFile(path, kOpenCreate, nullptr, nullptr);
        if (file == nullptr)
            return false;
        // The close result is returned, so a file that was opened but failed to close counts as
        // not made.
        return IO_Wrapper::closeFile(&file);
    }

    // A driver mounted over a support known as name.
    MemoryDriver* mountSupportNamed(const char* name)
    {
        // The support's name is what the wrapper matches against drive names, so a support named
        // "E:" ties this mount to drive E:.
        MemoryDriver* driver = makeDriver(3, MemoryDriver::kDefaultCapabilities, makeSupport(name));
        // Mounts are numbered in order from 0, so a second mount in a test is reached as "1:".
        mountDriver(driver);
        return driver;
    }

    MemoryDriver* host = nullptr;
};

TEST_F(DriveLetterPaths, PathsResolveByDriveNameOrMountNumber)
{
    MemoryDriver* mounted = makeDriver();
    mountDriver(mounted);   // 0:
    static const struct {
        const char* path;
        bool absolute;
        int driver;   // 0 the host, 1 the mount
        uint64_t offset;
        int error;    // the wrapper's, after the answer
    } cases[] = {
        { "c:", true, 0, 2, 0 },
        { "C:\\x", true, 0, 2, 0 },
        { "z:\\", true, 0, 2, 0 },
        { "q:", false, 0, 0, IO_Wrapper::kWrapperNoDrive },
        { "0:\\dir", true, 1, 2, 0 },
        { "0:", true, 1, 2, 0 },
        { "00:\\x", true, 1, 3, 0 },
        { "1:\\x", false, 0, 0, IO_Wrapper::kWrapperNoDrive },
        { "4294967295:", false, 0, 0, IO_Wrapper::kWrapperNoDrive },   // read, not mounted
        { "4294967296:", false, 0, 0, 0 },                             // overflow
        { "42949672950:", false, 0, 0, 0 },
        { "12x:", false, 0, 0, 0 },
        { "\\tmp", false, 0, 0, 0 },
        { "x\\y", false, 0, 0, 0 },
        { ":", false, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        IO_Driver* driver = nullptr;
        // 99 is a value the call must overwrite: every case expects either the offset past the
        // drive name or 0 on failure.
        uint64_t offset = 99;
        // The offset is where the rest of the path starts: "c:" gives 2, "0:\dir" gives 2, and
        // "00:\x" gives 3 because the leading zero is read as part of mount number 0.
        EXPECT_EQ(IO_Wrapper::resolveMountedPath(c.path, &driver, &offset), c.absolute);
        // With no directory change made, the current driver is the host, so every case that is not
        // a mount path, failures included, must hand back the host.
        EXPECT_EQ(driver, c.driver == 0 ? (IO_Driver*)host : (IO_Driver*)mounted);
        EXPECT_EQ(offset, c.offset);
        // The error is read after every case: only a drive name that parses but names nothing sets
        // kWrapperNoDrive, while "4294967296:" overflows 32 bits and so is not taken as a mount
        // number at all.
        EXPECT_EQ(IO_Wrapper::getErrorCode(), c.error);
    }

    IO_Driver* driver = mounted;
    // A null path fails without needing an offset pointer, and the driver is still reset from the
    // mount to the host.
    EXPECT_FALSE(IO_Wrapper::resolveMountedPath(nullptr, &driver, nullptr));
    EXPECT_EQ(driver, host);
}

TEST_F(DriveLetterPaths, TheExplorersMountIsReachedByItsNumber)
{
    MemoryDriver* explored = makeDriver();
    IO_Wrapper::mountSpecial(explored);
    IO_Driver* driver = nullptr;
    uint64_t offset = 0;
    // The explorer's mount is reached by the number 4294967294, and its offset is 11: ten digits
    // plus the colon.
    EXPECT_TRUE(IO_Wrapper::resolveMountedPath("4294967294:\\a", &driver, &offset));
    EXPECT_EQ(driver, explored);
    EXPECT_EQ(offset, 11u);
    // The special mount is removed before the test ends, so it does not remain in the wrapper's
    // table.
    IO_Wrapper::unmountSpecial(explored);
}

TEST_F(DriveLetterPaths, WithoutAHostDriverNoDriveExists)
{
    // Without a host driver, even a drive letter of the made-up set resolves to nothing.
    IO_Wrapper::clearHostDriver();
    MemoryDriver* mounted = makeDriver();
    mountDriver(mounted);
    IO_Driver* driver = nullptr;
    EXPECT_FALSE(IO_Wrapper::resolveMountedPath("C:\\x", &driver, nullptr));
    EXPECT_EQ(driver, mounted);   // the current driver
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperNoDrive);
}

TEST_F(DriveLetterPaths, MountNamesAndRoots)
{
    // Only three drives are kept, so the roots list holds exactly C:, D:, Z: and then the one
    // mount.
    hostSystem.clearMounts();
    for (const char* drive : { "C:", "D:", "Z:" })
        hostSystem.addMount(drive, drive);
    MemoryDriver* mounted = makeDriver();
    mountDriver(mounted);
    // A mount name is built from the number alone, whether or not that number is mounted.
    EXPECT_EQ(takeText(IO_Wrapper::makeMountPath(3)), "3:");
    EXPECT_EQ(takeText(IO_Wrapper::makeMountPath(4294967294u)), "4294967294:");

    StringArray roots = IO_Wrapper::listRoots();
    // Host drives come first in their own order, then mount numbers: 3 drives + 1 mount = 4.
    ASSERT_EQ(roots.getSize(), 4u);
    EXPECT_STREQ(roots[0], "C:");
    EXPECT_STREQ(roots[1], "D:");
    EXPECT_STREQ(roots[2], "Z:");
    EXPECT_STREQ(roots[3], "0:");

    // The support of a mounted driver is known by its mount name too.
    MemoryDriver* onSupport = mountSupportNamed("\\\\.\\PhysicalDrive1");
    // This is the second mount of the test, so its support also answers to "1:".
    EXPECT_TRUE(onSupport->getSupport()->hasName("1:"));
}

TEST_F(DriveLetterPaths, RootsAreDriveNamesInUpperCase)
{
    MemoryDriver* mounted = makeDriver();
    mountDriver(mounted);
    static const struct {
        const char* path;
        const char* root;
        const char* full;
    } cases[] = {
        { "c:\\x\\y", "C:", "c:\\x\\y" },
        { "D:", "D:", "D:" },
        { "0:\\dir", "0:", "0:\\dir" },
        { "x\\y", "<null>", "<null>" },
        { "\\x", "<null>", "<null>" },
        { "q:\\x", "<null>", "<null>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char* full = nullptr;
        // The root is upper-cased while the full path keeps the case it was given; relative paths
        // and the missing drive Q: yield neither a root nor a full path.
        EXPECT_EQ(takeText(IO_Wrapper::getRootOf(c.path, &full)), c.root);
        EXPECT_EQ(takeText(full), c.full);
    }
    // deviceOfPath upper-cases the drive as getRootOf does, and gives nothing for a bare name.
    EXPECT_EQ(takeText(IO_Wrapper::deviceOfPath("e:\\f")), "E:");
    EXPECT_EQ(takeText(IO_Wrapper::deviceOfPath("f")), "<null>");
}

TEST_F(DriveLetterPaths, AbsolutePathsFromTheCurrentDriveOrDirectory)
{
    MemoryDriver* mounted = makeDriver();
    mountDriver(mounted);
    // The mount's own current directory "\d" is what relative paths join onto while the mount is
    // current, as in "x" giving "0:\d\x".
    mounted->setCurrentDirectoryText("\\d");
    // D:\work must exist for changeDirectory to it to succeed.
    host->addDirectory("D:\\work");

    static const struct {
        bool onMount;   // the mount is the current driver, else the host
        const char* path;
        const char* absolute;
    } cases[] = {
        { false, "\\tmp", "D:\\tmp" },
        { false, "x", "D:\\work\\x" },
        { false, "c:\\x", "C:\\x" },
        { false, "0:\\y", "0:\\y" },
        { false, "q:\\x", "D:\\work\\q:\\x" },   // no drive Q: relative
        { true, "x", "0:\\d\\x" },
        { true, "\\x", "0:\\x" },
        { true, "e:x", "E:x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The host is reset to its top before each case, so every case starts from the same state
        // whichever driver the previous case made current.
        host->setCurrentDirectoryText("/");   // the in-memory host's top
        // Changing to "0:" makes the mount the current driver; changing to D:\work keeps the host
        // current.
        ASSERT_TRUE(IO_Wrapper::changeDirectory(c.onMount ? "0:" : "D:\\work"));
        // The host's current directory is set back to D:\work even when the mount is current,
        // which the host cases rely on: "\tmp" takes only its drive, D:, and "x" joins onto
        // D:\work.
        standOn("D:\\work");
        // makeAbsolutePath replaces the text through the pointer, so it is given a heap copy that
        // takeText frees afterwards.
        char* path = strdup(c.path);
        IO_Wrapper::makeAbsolutePath(&path);
        EXPECT_EQ(takeText(path), c.absolute);
    }

    ASSERT_TRUE(IO_Wrapper::changeDirectory("0:"));
    EXPECT_EQ(takeText(IO_Wrapper::getCurrentDirectory()), "0:\\d");
    EXPECT_EQ(takeText(IO_Wrapper::getCurrentRoot()), "0:");

    // A current directory without a drive name stands on drive A:.
    host->setCurrentDirectoryText("/");
    ASSERT_TRUE(IO_Wrapper::changeDirectory("D:\\work"));
    standOn("\\");
    EXPECT_EQ(takeText(IO_Wrapper::getCurrentRoot()), "A:");

    char* none = nullptr;
    // A null path changes nothing and is reported as an invalid argument.
    IO_Wrapper::makeAbsolutePath(&none);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperInvalidArgument);
}

TEST_F(DriveLetterPaths, SplitAndRootPathsOnBackslashes)
{
    MemoryDriver* mounted = makeDriver();
    mountDriver(mounted);
    static const struct {
        const char* path;
        const char* directory;
        const char* name;
        bool trailing;
    } cases[] = {
        { "C:\\dir\\file", "C:\\dir", "file", false },
        { "C:\\dir\\", "C:\\", "dir", true },
        { "C:\\dir\\\\", "C:\\", "dir", true },
        { "C:\\a", "C:\\", "a", false },
        { "C:a", "C:", "a", false },
        { "C:\\", "C:\\", "", false },
        { "0:\\x\\y", "0:\\x", "y", false },
        { "0:\\x", "0:\\", "x", false },
        { "a\\b", "a", "b", false },
        { "name", ".", "name", false },
        { "a/b", ".", "a/b", false },   // '/' is no separator here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char* name = nullptr;
        bool trailing = false;
        // Trailing backslashes are dropped and reported: "C:\dir\\" splits like "C:\dir\" into
        // "C:\" and "dir". A root keeps its backslash, "C:a" keeps a bare "C:", and a lone name
        // gets ".".
        EXPECT_EQ(takeText(IO_Wrapper::splitPath(c.path, &name, &trailing)), c.directory);
        EXPECT_EQ(takeText(name), c.name);
        EXPECT_EQ(trailing, c.trailing);
    }

    static const struct {
        const char* path;
        bool root;
    } roots[] = {
        { "c:\\", true }, { "C:", true }, { "C:\\\\", true }, { "0:\\", true },
        { "\\", true }, { "C:\\x", false }, { "C:/", false }, { "x", false }, { "", false },
    };
    for (const auto& c : roots) {
        SCOPED_TRACE(c.path);
        // A drive with any number of backslashes is a root, and so is "\" alone; "C:/" is not,
        // since only '\' separates names.
        EXPECT_EQ(IO_Wrapper::isRootPath(c.path), c.root);
    }
}

TEST_F(DriveLetterPaths, ADriveChangedThroughTheHostIsRefusedAsASupport)
{
    ASSERT_TRUE(createFile("D:\\set.001"));   // a backup file on D: (mark 1)
    MemorySupport* partition = makeSupport("D:");

    MemoryDriver* driver = makeDriver(3, MemoryDriver::kDefaultCapabilities, partition);
    // The host write on D: made the support named "D:" refused for mounting.
    EXPECT_EQ(IO_Wrapper::mount(driver, false), IO_Wrapper::kNotMounted);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperHostMounted);
    EXPECT_STREQ(IO_Wrapper::getErrorText(),
                 "support modified with using Windows drive, use it instead");
    // As a restore's destination.
    EXPECT_TRUE(IO_Wrapper::isSupportBusy(partition, false));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperHostMounted);

    // Reading a drive marks nothing; host paths on D: stay open.
    host->addFile("C:\\read", "data");
    MemorySupport* other = makeSupport("C:");
    IO_File* file = IO_Wrapper::openFile("C:\\read", kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(IO_Wrapper::closeFile(&file));
    // After only a read of C:, a support named "C:" stays free.
    EXPECT_FALSE(IO_Wrapper::isSupportBusy(other, false));
    // The mark refuses only the support; host paths on D: can still be written.
    EXPECT_TRUE(createFile("D:\\set.002"));
}

TEST_F(DriveLetterPaths, EveryChangeByAHostPathMarksItsDrive)
{
    standOn("F:\\");
    const struct {
        const char* drive;
        std::function<bool()> change;
    } cases[] = {
        { "C:", [] { return IO_Wrapper::makeDirectory("c:\\made", nullptr); } },
        { "D:", [this] { return createFile("D:\\gone") && IO_Wrapper::removeFile("D:\\gone"); } },
        { "E:", [] { return IO_Wrapper::makeDirectory("E:\\d", nullptr)
                            && IO_Wrapper::removeDirectory("E:\\d"); } },
        { "F:", [this] { return createFile("relative"); } },   // the current drive
        { "G:", [] {
              IO_File* file = IO_Wrapper::open("G:\\f", kOpenCreate, IO_DirEntry::kFileRegular,
                                               nullptr, nullptr);
              return file != nullptr && IO_Wrapper::closeFile(&file);
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        MemorySupport* partition = makeSupport(c.drive);
        // Each case makes its own support and checks it unmarked first, so one drive's mark is
        // never mistaken for another's.
        EXPECT_FALSE(IO_Wrapper::isSupportSystemMounted(partition));
        ASSERT_TRUE(c.change());
        EXPECT_TRUE(IO_Wrapper::isSupportSystemMounted(partition));
        // The query that finds the mark also sets the error code.
        EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperHostMounted);
    }
}

TEST_F(DriveLetterPaths, ADriveChangedThroughAMountIsRefusedToTheHost)
{
    mountSupportNamed("E:");
    ASSERT_TRUE(IO_Wrapper::makeDirectory("0:\\dir", nullptr));   // mark 2 on E:
    // The write through mount 0: marks the host drive E:, since the mount's support is named "E:".
    EXPECT_TRUE(IO_Wrapper::isHostDriveMarked());

    EXPECT_FALSE(createFile("E:\\f"));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperMountedPartition);
    EXPECT_STREQ(IO_Wrapper::getErrorText(),
                 "drive modified through a mounted partition, use it instead");
    // Opening a directory is refused as well, not only writes.
    EXPECT_EQ(IO_Wrapper::openDirectory("e:\\"), nullptr);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperMountedPartition);
    standOn("E:\\");
    // A relative path on the current drive E: is refused like a drive path.
    EXPECT_FALSE(createFile("relative"));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperMountedPartition);

    // Other drives and the mount itself go on.
    EXPECT_TRUE(createFile("D:\\f"));
    // The mount that made the mark can still change its own files.
    EXPECT_TRUE(IO_Wrapper::removeDirectory("0:\\dir"));
}

TEST_F(DriveLetterPaths, ARestoredSupportsDrivesAreRefusedToTheHost)
{
    MemorySupport* partition = makeSupport("G:");
    partition->addName("\\\\?\\Volume{1}", true);
    EXPECT_FALSE(IO_Wrapper::isHostDriveMarked());
    // Restoring onto the support marks its drive letter G:, while F: stays usable.
    Support_Bloc::markHostDriveLetters(partition);
    EXPECT_TRUE(IO_Wrapper::isHostDriveMarked());
    EXPECT_FALSE(createFile("g:\\x"));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperMountedPartition);
    EXPECT_TRUE(createFile("F:\\x"));

    // The start of the next action clears the marks.
    IO_Wrapper::initialise();
    EXPECT_FALSE(IO_Wrapper::isHostDriveMarked());
    EXPECT_TRUE(createFile("G:\\x"));
}

TEST_F(DriveLetterPaths, AHostPathOnASupportInUseIsRefused)
{
    MemorySupport* partition = makeSupport("F:");
    // The write stays acquired until the release below; while it is held, every host path on F: is
    // refused.
    partition->acquire(SupportBlocManager::kWrite);   // a stream writes it
    EXPECT_FALSE(createFile("F:\\x"));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperSupportInUse);
    IO_DirEntry::T_FileType type;
    EXPECT_FALSE(IO_Wrapper::getFileType("f:\\", &type));   // reading too
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperSupportInUse);
    // Another drive stays usable while F: is held.
    EXPECT_TRUE(createFile("E:\\x"));
    partition->release(SupportBlocManager::kWrite);
    // After the release, F: takes host writes again.
    EXPECT_TRUE(createFile("F:\\x"));
}

TEST_F(DriveLetterPaths, HostAndMountPathsOfOneFileAreTheSame)
{
    mountSupportNamed("E:");
    // Drive letters compare without case, and since the mount is over E:, a host path on E:
    // matches the same path on 0:, even when a directory name differs in case.
    EXPECT_TRUE(IO_Wrapper::isSamePath("c:\\x", "C:\\x"));
    EXPECT_FALSE(IO_Wrapper::isSamePath("C:\\x", "D:\\x"));
    // The drive E: and the mount of its partition.
    EXPECT_TRUE(IO_Wrapper::isSamePath("e:\\dir\\f", "0:\\DIR\\f"));
    // D: and the mount of E: are different disks, so the same names are different files.
    EXPECT_FALSE(IO_Wrapper::isSamePath("D:\\dir\\f", "0:\\dir\\f"));
}

// The running system: Wine gives every prefix C: and Z:. (The removable
// medium of a drive is the host driver's own answer, tested with it.)
class RunningSystemDrives : public MountTableFixture
{
};

TEST_F(RunningSystemDrives, TheLogicalDrivesAreTheRoots)
{
    MemoryDriver* host = makeHost();
    // With no host paths set, the wrapper lists the running system's drives; the made-up set is
    // restored at the end.
    setHostPaths(nullptr);
    StringArray roots = IO_Wrapper::listRoots();
    bool c = false;
    for (size_t i = 0; i < roots.getSize(); ++i) {
        SCOPED_TRACE(roots[i]);
        // Every root is a drive name of two characters ending in ':'.
        EXPECT_EQ(strlen(roots[i]), 2u);
        EXPECT_EQ(roots[i][1], ':');
        c = c || strcmp(roots[i], "C:") == 0;
    }
    EXPECT_TRUE(c);

    IO_Driver* driver = nullptr;
    EXPECT_TRUE(IO_Wrapper::resolveMountedPath("c:\\windows", &driver, nullptr));
    // A drive of the running system still resolves to the host driver.
    EXPECT_EQ(driver, host);
    setHostPaths(&hostSystem);
}
