// The mount table: mount numbers, path resolution, what each path
// operation hands on and answers without a driver, error reporting.
#include "imaging/io/IO_Wrapper.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/MountTableFixture.h"

namespace {

// Takes ownership of a malloc'd message and frees it. Null becomes "<null>", which is how the rows
// spell a mountAs that succeeded.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "<null>";
    free(text);
    return copy;
}

// Reads the use count from the driver's entry in DriverManager. It gives 0 when the driver is not
// listed, where findDriver returns an index past the count.
int usesOf(IO_Driver* driver)
{
    size_t index = DriverManager::findDriver(driver);
    return index < DriverManager::getDriverCount() ? DriverManager::getEntry(index).uses : 0;
}

}  // namespace

class MountTable : public MountTableFixture
{
};

// Mount numbers come from a counter. Re-mounting a mounted driver returns its number without
// taking another use. After an unmount, the driver gets a new number, 3, while number 1 stays
// empty and answers kWrapperNoDrive.
TEST_F(MountTable, NumbersGrowAndAreNeverReused)
{
    MemoryDriver* a = makeDriver();
    MemoryDriver* b = makeDriver();
    MemoryDriver* c = makeDriver();
    EXPECT_EQ(mountDriver(a), 0u);
    EXPECT_EQ(mountDriver(b), 1u);
    EXPECT_EQ(mountDriver(c), 2u);
    // Two uses: the one the driver had before mounting, plus the table's.
    EXPECT_EQ(usesOf(b), 2);
    EXPECT_EQ(IO_Wrapper::mount(b, false), 1u);   // already mounted: its number
    EXPECT_EQ(usesOf(b), 2);

    EXPECT_TRUE(IO_Wrapper::unmount(b, nullptr));
    EXPECT_EQ(usesOf(b), 1);
    // Asking for an unmounted driver answers kNotMounted and leaves kWrapperNotMounted as the
    // table's error.
    EXPECT_EQ(IO_Wrapper::getMountValue(b), IO_Wrapper::kNotMounted);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperNotMounted);
    EXPECT_EQ(mountDriver(b), 3u);
    EXPECT_EQ(IO_Wrapper::getMountedDriver(1), nullptr);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperNoDrive);
    EXPECT_STREQ(IO_Wrapper::getErrorText(), "drive does not exist");
    EXPECT_EQ(IO_Wrapper::getMountedDriver(3), b);
}

TEST_F(MountTable, ChosenNumbersRaiseTheCounter)
{
    // A chosen number at or above the counter moves the counter to chosen + 1, so 2 then 5 gives
    // 6. A lower number leaves it alone, so 6 then 1 stays 6. Choosing 4294967293 moves the
    // counter to 4294967294, the special mount's number.
    static const struct {
        uint32_t counterBefore;
        uint32_t chosen;
        uint32_t counterAfter;
    } cases[] = {
        { 2, 5, 6 },
        { 6, 1, 6 },
        { 3, 3, 4 },
        { 0, 4294967293u, 4294967294u },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.counterBefore) + " then " + std::to_string(c.chosen));
        // Each row starts from an empty table, so the counter set below is the only one in effect.
        resetMountTable();
        IO_Wrapper::nextMountNumber = c.counterBefore;
        MemoryDriver* driver = makeDriver();
        EXPECT_EQ(take(IO_Wrapper::mountAs(driver, c.chosen)), "<null>");
        EXPECT_EQ(IO_Wrapper::nextMountNumber, c.counterAfter);
        EXPECT_EQ(IO_Wrapper::getMountValue(driver), c.chosen);
        EXPECT_EQ(IO_Wrapper::getErrorCode(), 0);
    }
}

TEST_F(MountTable, ChosenNumberRefusals)
{
    MemoryDriver* first = makeDriver();
    MemoryDriver* second = makeDriver();
    // From here on, first holds number 7 for every row.
    ASSERT_EQ(take(IO_Wrapper::mountAs(first, 7)), "<null>");

    // Mounting first again under its own number succeeds. Every refusal comes back only as a
    // message, and the table's error stays 0. Both reserved numbers are refused: 4294967294
    // (special) and 4294967295 (not mounted).
    static const struct {
        const char* name;
        bool useFirst;
        uint32_t chosen;
        const char* message;
    } cases[] = {
        { "same number again", true, 7, "<null>" },
        { "already mounted elsewhere", true, 9, "Partition to mount as //9\nis already mounted as //7." },
        { "number taken", false, 7,
          "Drive to mount on //7 cannot be mounted:\nmount value is already used for another support." },
        { "special number", false, 4294967294u,
          "Drive to mount on //4294967294 cannot be mounted:\nmount value is already used for another support." },
        { "not-mounted number", false, 4294967295u,
          "Drive to mount on //4294967295 cannot be mounted:\nmount value is already used for another support." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(take(IO_Wrapper::mountAs(c.useFirst ? first : second, c.chosen)), c.message);
        EXPECT_EQ(IO_Wrapper::getErrorCode(), 0);
    }
    // None of the refusals mounted second, so the table still holds only first.
    EXPECT_EQ(IO_Wrapper::getMountValue(second), IO_Wrapper::kNotMounted);
    EXPECT_EQ(IO_Wrapper::getMountCount(), 1u);
}

TEST_F(MountTable, CounterStopsBeforeTheSpecialNumber)
{
    // The last ordinary number is 4294967293. After it, the counter would hand out 4294967294, the
    // special number, so the next mount is refused with kWrapperMountNumbersUsed.
    IO_Wrapper::nextMountNumber = 4294967293u;
    MemoryDriver* last = makeDriver();
    MemoryDriver* refused = makeDriver();
    EXPECT_EQ(mountDriver(last), 4294967293u);
    EXPECT_EQ(IO_Wrapper::mount(refused, false), IO_Wrapper::kNotMounted);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperMountNumbersUsed);
    EXPECT_STREQ(IO_Wrapper::getErrorText(), "mount value is already used for another support");
    // A refused mount keeps no use: the driver has only the one it had before.
    EXPECT_EQ(usesOf(refused), 1);
}

TEST_F(MountTable, UnmountWritesBackAndReportsAFailure)
{
    // Unmounting writes back through flush. Here flush fails once with EIO, so unmount answers
    // false with a message built around the driver's error text.
    FaultInjectingDriver* driver = withFaults(makeDriver());
    mountDriver(driver);
    driver->faults.failOnce(DriverOp::Flush, EIO);
    char* message = nullptr;
    EXPECT_FALSE(IO_Wrapper::unmount(driver, &message));
    EXPECT_EQ(take(message), "Update of filesystem of //0 has generated an error:\ninput or output error.");
    EXPECT_EQ(driver->faults.calls(DriverOp::Flush), 1u);
    // The table's use is given back even though the write-back failed.
    EXPECT_EQ(usesOf(driver), 1);   // the table's use given back anyway

    // A second unmount finds nothing to end and does not flush again.
    EXPECT_FALSE(IO_Wrapper::unmount(driver, &message));
    EXPECT_EQ(take(message), "driver is not mounted");
    EXPECT_EQ(driver->faults.calls(DriverOp::Flush), 1u);
}

TEST_F(MountTable, SpecialMountNeitherChecksNorWritesBack)
{
    // mountSpecial takes number 4294967294 without using the counter. While that number is taken,
    // a second call does nothing.
    MemoryDriver* explored = makeDriver();
    MemoryDriver* other = makeDriver();
    explored->addFile("/f", "data");
    IO_Wrapper::mountSpecial(explored);
    IO_Wrapper::mountSpecial(other);   // the number is taken: nothing happens
    EXPECT_EQ(IO_Wrapper::getMountValue(explored), IO_Wrapper::kSpecialMount);
    EXPECT_EQ(IO_Wrapper::getMountValue(other), IO_Wrapper::kNotMounted);
    EXPECT_EQ(IO_Wrapper::nextMountNumber, 0u);

    IO_Driver* driver = nullptr;
    // The special number resolves like any other mount path.
    EXPECT_TRUE(IO_Wrapper::resolveMountedPath("//4294967294/f", &driver, nullptr));
    EXPECT_EQ(driver, explored);
    IO_File* file = IO_Wrapper::openFile("//4294967294/f", 0, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(IO_Wrapper::closeFile(&file));

    // An ordinary mount is not ended this way.
    mountDriver(other);
    // unmountSpecial ends only the special mount, so other keeps its ordinary number 0.
    IO_Wrapper::unmountSpecial(other);
    EXPECT_EQ(IO_Wrapper::getMountValue(other), 0u);

    // Ending the special mount gives back the table's use and never flushes.
    IO_Wrapper::unmountSpecial(explored);
    EXPECT_EQ(IO_Wrapper::getMountValue(explored), IO_Wrapper::kNotMounted);
    EXPECT_EQ(explored->flushCount(), 0u);
    EXPECT_EQ(usesOf(explored), 1);
}

TEST_F(MountTable, ResolvesMountPathsAndDigitRules)
{
    // Mount paths start with at least two slashes followed by digits. Leading zeros are allowed,
    // so "//00/x" is mount 0. Extra leading slashes are skipped, so "///0" is mount 0 with an
    // offset of 4. Anything else goes to the host with the whole path: trailing letters, an
    // unmounted number, the not-mounted number, a number too big for 32 bits, or a bare "//".
    MemoryDriver* host = makeHost();
    MemoryDriver* zero = makeDriver();
    MemoryDriver* three = makeDriver();
    MemoryDriver* big = makeDriver();
    ASSERT_EQ(take(IO_Wrapper::mountAs(zero, 0)), "<null>");
    ASSERT_EQ(take(IO_Wrapper::mountAs(three, 3)), "<null>");
    // What //4294967296 would be cut to if the overflow were not caught.
    ASSERT_EQ(take(IO_Wrapper::mountAs(big, 429496729)), "<null>");

    // offset is where the rest begins in a mount path: 3 in "//0/a/b". Host absolute paths report
    // 1, and relative paths report 0. Relative paths answer false and go to the current driver,
    // here the host.
    static const struct {
        const char* path;
        bool absolute;
        int driver;   // 0 host (or current), 1 mount 0, 3 mount 3
        uint64_t offset;
        const char* rest;
    } cases[] = {
        { "/usr/x", true, 0, 1, "/usr/x" },
        { "//0/a/b", true, 1, 3, "/a/b" },
        { "//00/x", true, 1, 4, "/x" },
        { "///0", true, 1, 4, "" },
        { "////3", true, 3, 5, "" },
        { "//3/", true, 3, 3, "/" },
        { "//0x", true, 0, 1, "//0x" },
        { "//7/a", true, 0, 1, "//7/a" },
        { "//4294967295/x", true, 0, 1, "//4294967295/x" },
        { "//4294967296/x", true, 0, 1, "//4294967296/x" },
        { "//", true, 0, 1, "//" },
        { "a/b", false, 0, 0, "a/b" },
        { "", false, 0, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Row codes map to drivers: 0 is the host, 1 is mount 0, and anything else is mount 3.
        IO_Driver* expected = c.driver == 0 ? (IO_Driver*)host : c.driver == 1 ? zero : three;
        IO_Driver* driver = nullptr;
        // Preset to 99 so a call that leaves offset unwritten fails the check.
        uint64_t offset = 99;
        EXPECT_EQ(IO_Wrapper::resolveMountedPath(c.path, &driver, &offset), c.absolute);
        EXPECT_EQ(driver, expected);
        EXPECT_EQ(offset, c.offset);
        const char* rest = nullptr;
        EXPECT_EQ(IO_Wrapper::getDriverForPath(c.path, &rest), expected);
        EXPECT_STREQ(rest, c.rest);
        // getDriverForPath also records the chosen driver in lastDriver.
        EXPECT_EQ(IO_Wrapper::lastDriver, expected);
    }
}

// With no host driver and no mount, every path operation fails with kWrapperNoDriver, whatever
// kind of path it gets. getFileType sets the type to kFileOther even while failing.
TEST_F(MountTable, WithoutAnyDriverEveryOperationFails)
{
    IO_DirEntry::T_FileType type = IO_DirEntry::kFileRegular;
    bool removable = true;
    static const char* const paths[] = { "relative", "/host/path", "//0/mounted" };
    const std::function<bool(const char*)> operations[] = {
        [](const char* p) { return IO_Wrapper::getFilesystemType(p) == 0; },
        [](const char* p) { return IO_Wrapper::getCapabilities(p) == 0; },
        [](const char* p) { return !IO_Wrapper::longNamesAllowed(p); },
        [](const char* p) { return !IO_Wrapper::usesDosAttributes(p); },
        [](const char* p) { return IO_Wrapper::getVolumeName(p) == nullptr; },
        [](const char* p) { return IO_Wrapper::getBlockSize(p) == 0; },
        [](const char* p) { return IO_Wrapper::getTotalSize(p) == 0; },
        [](const char* p) { return IO_Wrapper::getFreeSize(p) == 0; },
        [](const char* p) { return !IO_Wrapper::changeDirectory(p); },
        [](const char* p) { return IO_Wrapper::openDirectory(p) == nullptr; },
        [](const char* p) { return !IO_Wrapper::makeDirectory(p, nullptr); },
        [&](const char* p) { return !IO_Wrapper::getFileType(p, &type) && type == IO_DirEntry::kFileOther; },
        [](const char* p) { return !IO_Wrapper::checkAccess(p, 0); },
        [](const char* p) { return !IO_Wrapper::removeDirectory(p); },
        [](const char* p) { return !IO_Wrapper::removeFile(p); },
        [](const char* p) { return IO_Wrapper::openIpc(p, 0, IO_DirEntry::kFileFifo, nullptr, nullptr) == nullptr; },
        [](const char* p) { return IO_Wrapper::openDevice(p, 0, IO_DirEntry::kFileBlockDevice, nullptr, nullptr) == nullptr; },
        [](const char* p) { return IO_Wrapper::openSymLink(p, 0, nullptr, nullptr) == nullptr; },
        [](const char* p) { return IO_Wrapper::openFile(p, 0, nullptr, nullptr) == nullptr; },
        [](const char* p) { return IO_Wrapper::open(p, 0, IO_DirEntry::kFileRegular, nullptr, nullptr) == nullptr; },
        [](const char* p) { return IO_Wrapper::getRights(p) == nullptr; },
        [](const char* p) { return !IO_Wrapper::setRights(p, nullptr); },
    };
    for (const char* path : paths) {
        for (size_t i = 0; i < sizeof(operations) / sizeof(operations[0]); ++i) {
            SCOPED_TRACE(std::string(path) + ", operation " + std::to_string(i));
            // type is reset before each operation, so only getFileType's own write can make its
            // check pass.
            type = IO_DirEntry::kFileRegular;
            EXPECT_TRUE(operations[i](path));
            EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperNoDriver);
            EXPECT_STREQ(IO_Wrapper::getErrorText(), "no driver is mounted");
        }
        // isRemovableMedium fails as well, and it writes false into its result.
        EXPECT_FALSE(IO_Wrapper::isRemovableMedium(path, &removable));
        EXPECT_FALSE(removable);
    }
    // Even asking for the current driver sets kWrapperNoDriver.
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), nullptr);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperNoDriver);
    EXPECT_EQ(IO_Wrapper::getCurrentDirectory(), nullptr);
}

TEST_F(MountTable, OperationsReachTheDriverOfThePath)
{
    // The volume is reached through the fault layer, which is mounted as //0. The files therefore
    // record that layer as their driver, not the inner volume.
    MemoryDriver* host = makeHost();
    MemoryDriver* volume = makeDriver();
    host->addFile("/h.txt", "host");
    volume->addFile("/a/b.txt", "mounted");
    FaultInjectingDriver* mounted = withFaults(volume);
    mountDriver(mounted);

    IO_File* file = IO_Wrapper::openFile("//0/a/b.txt", 0, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->driver, mounted);
    EXPECT_TRUE(IO_Wrapper::closeFile(&file));
    EXPECT_EQ(file, nullptr);

    file = IO_Wrapper::openFile("/h.txt", 0, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->driver, host);
    EXPECT_TRUE(IO_Wrapper::closeFile(&file));

    // Relative paths follow the current directory across drivers.
    EXPECT_EQ(take(IO_Wrapper::getCurrentDirectory()), "/");
    // Changing to a mount path makes its driver current. The current directory is then reported
    // with the mount prefix, and relative names resolve inside that driver.
    EXPECT_TRUE(IO_Wrapper::changeDirectory("//0/a"));
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), mounted);
    EXPECT_EQ(take(IO_Wrapper::getCurrentDirectory()), "//0/a");
    IO_DirEntry::T_FileType type = IO_DirEntry::kFileOther;
    EXPECT_TRUE(IO_Wrapper::getFileType("b.txt", &type));
    EXPECT_EQ(type, IO_DirEntry::kFileRegular);

    // A mount path alone makes the driver current without asking it.
    EXPECT_TRUE(IO_Wrapper::changeDirectory("/"));
    // Changing to a host path makes the host current again.
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), host);
    // From here on, the mounted driver fails every ChangeDirectory call with EIO.
    mounted->faults.failAlways(DriverOp::ChangeDirectory, EIO);
    unsigned asked = mounted->faults.calls(DriverOp::ChangeDirectory);
    // A bare mount path switches the current driver without calling it, so the call count is
    // unchanged and the driver keeps its own directory /a.
    EXPECT_TRUE(IO_Wrapper::changeDirectory("//0"));
    EXPECT_EQ(mounted->faults.calls(DriverOp::ChangeDirectory), asked);
    EXPECT_EQ(take(IO_Wrapper::getCurrentDirectory()), "//0/a");
    // A path below the mount does reach the driver, and its EIO becomes the table's error.
    EXPECT_FALSE(IO_Wrapper::changeDirectory("//0/a"));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), EIO);

    // Unmounting the current driver leaves the host to answer.
    EXPECT_TRUE(IO_Wrapper::unmount(mounted, nullptr));
    // Unmounting the current driver moves the current driver back to the host.
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), host);
}

TEST_F(MountTable, FailuresReportTheDriversOrTheTablesError)
{
    // The mounted driver's ENOENT becomes the table's error and text, and lastDriver names that
    // driver.
    makeHost();
    MemoryDriver* mounted = makeDriver();
    mountDriver(mounted);

    IO_DirEntry::T_FileType type = IO_DirEntry::kFileRegular;
    EXPECT_FALSE(IO_Wrapper::getFileType("//0/missing", &type));
    // The failed lookup leaves the type at kFileOther.
    EXPECT_EQ(type, IO_DirEntry::kFileOther);
    EXPECT_EQ(IO_Wrapper::lastDriver, mounted);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), ENOENT);
    EXPECT_EQ(take(IO_Wrapper::formatError("[%s]")), "[no such file or directory]");
    // With newLine false, each part is joined by a space: "file" + " //0/missing" + ":" + " no
    // such…".
    EXPECT_EQ(take(IO_Wrapper::formatErrorMessage("Error on reading file%s:%s.", "//0/missing", false, 0)),
              "Error on reading file //0/missing: no such file or directory.");

    // A null holder and a holder of null are both refused before any driver is chosen. lastDriver
    // becomes null and the error is kWrapperInvalidArgument.
    static const struct {
        const char* name;
        bool directory;
        bool nullHolder;
    } cases[] = {
        { "file, null holder", false, true },
        { "file, holder of null", false, false },
        { "directory, null holder", true, true },
        { "directory, holder of null", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IO_File* noFile = nullptr;
        IO_Dir* noDirectory = nullptr;
        bool closed = c.directory ? IO_Wrapper::closeDirectory(c.nullHolder ? nullptr : &noDirectory)
                                  : IO_Wrapper::closeFile(c.nullHolder ? nullptr : &noFile);
        EXPECT_FALSE(closed);
        EXPECT_EQ(IO_Wrapper::lastDriver, nullptr);
        EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperInvalidArgument);
        EXPECT_STREQ(IO_Wrapper::getErrorText(), "invalid argument");
    }

    // A null path reaches no driver.
    EXPECT_EQ(IO_Wrapper::openFile(nullptr, 0, nullptr, nullptr), nullptr);
    // A null path is refused the same way, for opening files as well as for checking access.
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperInvalidArgument);
    EXPECT_FALSE(IO_Wrapper::checkAccess(nullptr, 0));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperInvalidArgument);

    // Once cleared, the error has no text, so the slot reads "unknown error code". A null name
    // leaves an empty part, but the newline before the error text is still added.
    IO_Wrapper::clearError();
    EXPECT_EQ(take(IO_Wrapper::formatError("(%s)")), "(unknown error code)");
    EXPECT_EQ(take(IO_Wrapper::formatErrorMessage("x%s:%s.", nullptr, true, 0)), "x:\nunknown error code.");
}

TEST_F(MountTable, RemovableTestKeepsThePreviousError)
{
    // Before each row, a failed open leaves ENOENT. isRemovableMedium must keep that code in both
    // the table and the host driver, whether it answers, and even when it fails.
    MemoryDriver* host = makeHost();
    mountDriver(makeDriver());
    // hostSystem fakes the host's mount points and which of them are removable.
    hostSystem.setMedium("/media/cdrom", true);
    hostSystem.setMedium("/home", false);

    static const struct {
        const char* path;
        bool answered;
        bool removable;
    } cases[] = {
        { "/media/cdrom/a", true, true },
        { "/home/user", true, false },
        { "/proc/x", false, false },   // no block device: the host says ENODEV
        { "//0/x", true, false },       // the program's own mount
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        IO_File* file = IO_Wrapper::openFile("/missing", 0, nullptr, nullptr);
        ASSERT_EQ(file, nullptr);
        ASSERT_EQ(IO_Wrapper::getErrorCode(), ENOENT);
        // Preset to the opposite of the expected answer, so the call must write it.
        bool removable = !c.removable;
        EXPECT_EQ(IO_Wrapper::isRemovableMedium(c.path, &removable), c.answered);
        EXPECT_EQ(removable, c.removable);
        // Every row is handled by the host, including the mount path //0.
        EXPECT_EQ(IO_Wrapper::lastDriver, host);
        EXPECT_EQ(IO_Wrapper::getErrorCode(), ENOENT);
        EXPECT_EQ(host->errorCode, ENOENT);
    }
}

TEST_F(MountTable, CurrentDriverFallsBackToHostThenFirstMount)
{
    // With no host driver, the first mount is current and its directory reads "//0/". After it is
    // unmounted, the next mount takes over.
    MemoryDriver* first = makeDriver();
    MemoryDriver* second = makeDriver();
    mountDriver(first);
    mountDriver(second);
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), first);
    EXPECT_EQ(take(IO_Wrapper::getCurrentDirectory()), "//0/");
    EXPECT_TRUE(IO_Wrapper::unmount(first, nullptr));
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), second);

    MemoryDriver* host = makeHost();
    // Adding a host does not replace a current driver that is still mounted.
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), second);   // a current driver stays
    EXPECT_TRUE(IO_Wrapper::unmount(second, nullptr));
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), host);
    // The host carries the test's use and the table's. clearHostDriver gives back only the table's
    // use, after which no driver is current.
    EXPECT_EQ(usesOf(host), 2);   // the test's and the table's
    IO_Wrapper::clearHostDriver();
    EXPECT_EQ(usesOf(host), 1);
    EXPECT_EQ(IO_Wrapper::getCurrentDriver(), nullptr);
}

TEST_F(MountTable, RootsListHostDirectoriesThenMounts)
{
    // Host mount points are listed only once a host driver is set. The program's mounts always
    // follow them, in number order.
    hostSystem.addMount("/", "/dev/sda1");
    hostSystem.addMount("/mnt/usb", "/dev/sdb1");
    mountDriver(makeDriver());
    ASSERT_EQ(take(IO_Wrapper::mountAs(makeDriver(), 5)), "<null>");
    StringArray withoutHost = IO_Wrapper::listRoots();
    ASSERT_EQ(withoutHost.getSize(), 2u);
    EXPECT_STREQ(withoutHost[0], "//0");
    EXPECT_STREQ(withoutHost[1], "//5");

    makeHost();
    StringArray roots = IO_Wrapper::listRoots();
    ASSERT_EQ(roots.getSize(), 4u);
    EXPECT_STREQ(roots[0], "/");
    EXPECT_STREQ(roots[1], "/mnt/usb");
    EXPECT_STREQ(roots[2], "//0");
    EXPECT_STREQ(roots[3], "//5");
}

TEST_F(MountTable, ModificationHookRunsUntilCleared)
{
    // Static, so the captureless lambda can count the runs. Calls made before the hook is set and
    // after it is cleared do not count, which gives 2.
    static int runs;
    runs = 0;
    IO_Wrapper::notifyModification();
    IO_Wrapper::setModificationHook([] { ++runs; });
    IO_Wrapper::notifyModification();
    IO_Wrapper::notifyModification();
    IO_Wrapper::setModificationHook(nullptr);
    IO_Wrapper::notifyModification();
    EXPECT_EQ(runs, 2);
}

TEST_F(MountTable, SupportsKeepTheirMountNames)
{
    // Mounting names the support after its mount path. The name stays after unmount, because the
    // number is never given out again.
    MemorySupport* support = makeSupport("/dev/sdb1");
    MemoryDriver* driver = makeDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities, support);
    ASSERT_EQ(take(IO_Wrapper::mountAs(driver, 4)), "<null>");
    EXPECT_TRUE(support->hasName("//4"));
    // deviceOfPath maps a mount path to the device of its driver's support.
    EXPECT_EQ(take(IO_Wrapper::deviceOfPath("//4/dir/f")), "/dev/sdb1");
    EXPECT_TRUE(IO_Wrapper::unmount(driver, nullptr));
    EXPECT_TRUE(support->hasName("//4"));   // the number is never given again

    IO_Wrapper::mountSpecial(driver);
    // The special mount's name is added by mountSpecial and removed by unmountSpecial, unlike
    // ordinary mount names.
    EXPECT_TRUE(support->hasName("//4294967294"));
    IO_Wrapper::unmountSpecial(driver);
    EXPECT_FALSE(support->hasName("//4294967294"));
}

TEST_F(MountTable, OneDeviceIsReachedAlongOneRoadOnly)
{
    // A device may be reached through only one road. /dev/sdb1 is mounted both by the program
    // (//0) and by the host (/mnt/disk), so both roads are refused with different codes. /dev/sdc1
    // is being written by a stream, so the host path to it is refused as well.
    MemoryDriver* host = makeHost();
    host->addFile("/mnt/disk/x", "through the host");
    host->addFile("/mnt/copy/x", "through the host");
    host->addFile("/home/x", "through the host");
    MemorySupport* bothSupport = makeSupport("/dev/sdb1");
    MemoryDriver* both = makeDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities, bothSupport);
    MemoryDriver* alone = makeDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities, makeSupport("/dev/sdd1"));
    both->addFile("/x", "through the mount");
    alone->addFile("/x", "through the mount");
    mountDriver(both);
    mountDriver(alone);
    // The host mounts /dev/sdb1 after the program did, and a stream writes
    // the support of /dev/sdc1.
    hostSystem.addMount("/", "/dev/sda1");
    hostSystem.addMount("/mnt/disk", "/dev/sdb1");
    hostSystem.addMount("/mnt/copy", "/dev/sdc1");
    MemorySupport* written = makeSupport("/dev/sdc1");
    // Taking a write use marks the support as being written. It is given back at the end of the
    // test.
    written->acquire(SupportBlocManager::kWrite);

    static const struct {
        const char* path;
        int error;
        const char* text;
    } cases[] = {
        { "/mnt/disk/x", 4, "drive modified through a mounted partition, use it instead" },
        { "//0/x", 5, "support modified with using Linux drive, use it instead" },
        { "/mnt/copy/x", 6, "saved, restored or explored support" },
        { "/home/x", 0, "no error" },
        { "//1/x", 0, "no error" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        IO_DirEntry::T_FileType type = IO_DirEntry::kFileDirectory;
        EXPECT_EQ(IO_Wrapper::getFileType(c.path, &type), c.error == 0);
        // type is preset to kFileDirectory, so both outcomes must write it: kFileRegular on
        // success, kFileOther on refusal.
        EXPECT_EQ(type, c.error == 0 ? IO_DirEntry::kFileRegular : IO_DirEntry::kFileOther);
        EXPECT_EQ(IO_Wrapper::getErrorCode(), c.error);
        EXPECT_STREQ(IO_Wrapper::getErrorText(), c.text);
        // Reading is refused as well.
        IO_File* file = IO_Wrapper::openFile(c.path, 0, nullptr, nullptr);
        EXPECT_EQ(file != nullptr, c.error == 0);
        if (file != nullptr)
            IO_Wrapper::closeFile(&file);
        else
            EXPECT_EQ(IO_Wrapper::lastDriver, nullptr);
    }
    written->release(SupportBlocManager::kWrite);
}

TEST_F(MountTable, BusySupportsAreNotMounted)
{
    // Refusal codes: 6 for a support being written, unless the mount is told to ignore its own
    // identity. 8 for a device already mounted by the program through another support object. 5
    // for a device the host has mounted. A free support mounts.
    hostSystem.addMount("/mnt/host", "/dev/sdh1");
    MemorySupport* mountedSupport = makeSupport("/dev/sdb1");
    mountDriver(makeDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities, mountedSupport));

    MemorySupport* written = makeSupport("/dev/sdc1");
    MemorySupport* sameDevice = makeSupport("/dev/sdb1");   // another object for /dev/sdb1
    MemorySupport* hostMounted = makeSupport("/dev/sdh1");
    MemorySupport* free = makeSupport("/dev/sdf1");
    written->acquire(SupportBlocManager::kWrite);

    static const struct {
        const char* name;
        MemorySupport* support;
        bool ignoreOwnIdentity;
        int error;
        const char* message;
    } cases[] = {
        { "written by a stream", written, false, 6,
          "Drive to mount on //9 cannot be mounted:\nsaved, restored or explored support." },
        { "written by its own stream", written, true, 0, nullptr },
        { "mounted another way", sameDevice, false, 8,
          "Drive to mount on //9 cannot be mounted:\nsupport already mounted by using another way." },
        { "mounted by the host", hostMounted, false, 5,
          "Drive to mount on //9 cannot be mounted:\nsupport modified with using Linux drive, use it instead." },
        { "free", free, false, 0, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDriver* driver = makeDriver(kDriverExt2, MemoryDriver::kDefaultCapabilities, c.support);
        uint32_t number = IO_Wrapper::mount(driver, c.ignoreOwnIdentity);
        EXPECT_EQ(number == IO_Wrapper::kNotMounted, c.error != 0);
        EXPECT_EQ(IO_Wrapper::getErrorCode(), c.error);
        // Successful mounts are ended at once. Only refused rows go on to check the message that
        // mountAs builds for number 9.
        if (number != IO_Wrapper::kNotMounted) {
            EXPECT_TRUE(IO_Wrapper::unmount(driver, nullptr));
            continue;
        }
        EXPECT_EQ(take(IO_Wrapper::mountAs(driver, 9)), c.message);
        EXPECT_EQ(IO_Wrapper::getMountValue(driver), IO_Wrapper::kNotMounted);
    }
    written->release(SupportBlocManager::kWrite);
}

TEST_F(MountTable, SupportMountedElsewhereHandsOverItsDriver)
{
    MemorySupport* mountedSupport = makeSupport("/dev/sdb1");
    MemoryDriver* mounted = makeDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities, mountedSupport);
    mountDriver(mounted);
    MemorySupport* other = makeSupport("/dev/sdb1");

    // A support is not "elsewhere" from itself. Another object for the same device hands back the
    // mounting driver with a new use: 3 in all, the test's, the table's and the holder's. The
    // error is then set to kWrapperMountedElsewhere.
    IO_Driver* holder = nullptr;
    EXPECT_FALSE(IO_Wrapper::isSupportMountedElsewhere(mountedSupport, &holder));   // itself
    EXPECT_EQ(holder, nullptr);
    EXPECT_TRUE(IO_Wrapper::isSupportMountedElsewhere(other, &holder));
    EXPECT_EQ(holder, mounted);
    EXPECT_EQ(usesOf(mounted), 3);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperMountedElsewhere);
    // Gives back the use the holder received.
    holder->release();
    // A device nobody mounted answers false and clears the error to 0.
    EXPECT_FALSE(IO_Wrapper::isSupportMountedElsewhere(makeSupport("/dev/sdz9"), &holder));
    EXPECT_EQ(IO_Wrapper::getErrorCode(), 0);
}
