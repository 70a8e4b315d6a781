// The operations every driver shares: open by type, closing, absolute
// names, error-code choice and counted uses.
#include "imaging/io/IO_Driver.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "host/PathSeparator.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/FaultInjectingDriver.h"
#include "support/MemoryDriver.h"

namespace {

// Records which open operation the base open reached, and with what type.
class OpenRecorder : public MemoryDriver
{
public:
    // The name of the last open operation that was reached. The loop clears it before each call,
    // so an empty string means open reached none of the three.
    std::string reached;
    // Stays -1 when no operation was reached, and also when openSymLink was reached, because that
    // operation takes no type.
    int typeSeen = -1;

    // Returns null and sets no error, so any error left after open comes from the base open alone.
    // The file table's row for type 2 expects error 0 for this reason.
    IO_File* openSymLink(const char*, unsigned, const char*, const IO_FileRights*) override
    {
        reached = "symlink";
        return nullptr;
    }
    // Keeps the type it was handed, so the test can check that types 3 and 4 both arrive here
    // unchanged.
    IO_File* openDevice(const char*, unsigned, IO_DirEntry::T_FileType type, const char*,
                        const IO_FileRights*) override
    {
        reached = "device";
        typeSeen = type;
        return nullptr;
    }
    // Keeps the type it was handed, so the test can check that types 5 and 6 both arrive here
    // unchanged.
    IO_File* openIpc(const char*, unsigned, IO_DirEntry::T_FileType type, const char*,
                     const IO_FileRights*) override
    {
        reached = "ipc";
        typeSeen = type;
        return nullptr;
    }
};

// A directory whose close fails, to see that it is deleted all the same.
class FailingDir : public IO_Dir
{
public:
    // Keeps a pointer to the caller's flag. The destructor sets that flag, so the test can see
    // that the directory was deleted even though its close failed.
    FailingDir(IO_Driver* driver, bool* deleted) : IO_Dir(driver), deleted_(deleted) {}
    ~FailingDir() override { *deleted_ = true; }
    IO_DirIterator* openIterator() override { return nullptr; }
    bool writeBack() override { return false; }
    IO_DirEntry* findEntry(const char*) override { return nullptr; }
    // Puts EIO on the owning driver first, so the failure shows as EIO on that driver. It then
    // returns the false from writeBack.
    bool close() override
    {
        driver->errorCode = EIO;
        return writeBack();
    }

private:
    bool* deleted_;
};

// Takes ownership of a malloc'd string and frees it after copying. A null result becomes "(null)",
// so rows can compare null answers as plain strings.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// Each test gets a fresh recorder that holds one file at /dir/file. TearDown gives back the single
// use the recorder was created with.
class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver = new OpenRecorder;
        driver->addFile("/dir/file", "data");
    }
    void TearDown() override { driver->release(); }

    OpenRecorder* driver;
};

}  // namespace

// Every file type except the regular one reaches an overriding operation, or is refused before it.
// Types 3 and 4 both go to openDevice, and types 5 and 6 both go to openIpc. Type 1 is refused
// with EINVAL. Types 7, 100 and -1 are refused with kIoTypeNotSupported.
TEST_F(DriverTest, OpenByTypeReachesTheOperationOfThatType)
{
    static const struct { int type; const char* reached; int typeSeen; int error; } cases[] = {
        { 1, "", -1, EINVAL },             // directories open with openDirectory
        { 2, "symlink", -1, 0 },
        { 3, "device", 3, 0 },
        { 4, "device", 4, 0 },
        { 5, "ipc", 5, 0 },
        { 6, "ipc", 6, 0 },
        { 7, "", -1, kIoTypeNotSupported },
        { 100, "", -1, kIoTypeNotSupported },
        { -1, "", -1, kIoTypeNotSupported },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        driver->reached.clear();
        driver->typeSeen = -1;
        // A stale code is put in before each open. Rows that expect 0 then show that open cleared
        // it before going further.
        driver->errorCode = 12345;  // open clears a stale error first
        IO_File* file = driver->open("/dir/file", 0, (IO_DirEntry::T_FileType)c.type, nullptr,
                                     nullptr);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(driver->reached, c.reached);
        EXPECT_EQ(driver->typeSeen, c.typeSeen);
        EXPECT_EQ(driver->errorCode, c.error);
    }

    // The regular type is not overridden by the recorder, so it goes through MemoryDriver's own
    // file opening and gives a real file.
    IO_File* file = driver->open("/dir/file", 0, IO_DirEntry::kFileRegular, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(driver->closeFile(&file));
}

TEST_F(DriverTest, BaseOpenOperationsAreNotSupported)
{
    // What a driver that offers none of them answers.
    MemoryDriver* plain = new MemoryDriver;
    // A driver that overrides none of the three operations refuses each of them with
    // kIoTypeNotSupported. clearError between the calls makes each check see only its own call's
    // code.
    EXPECT_EQ(plain->openSymLink("/x", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(plain->errorCode, kIoTypeNotSupported);
    plain->clearError();
    EXPECT_EQ(plain->openDevice("/x", 0, IO_DirEntry::kFileBlockDevice, nullptr, nullptr), nullptr);
    EXPECT_EQ(plain->errorCode, kIoTypeNotSupported);
    plain->clearError();
    EXPECT_EQ(plain->openIpc("/x", 0, IO_DirEntry::kFileFifo, nullptr, nullptr), nullptr);
    EXPECT_EQ(plain->errorCode, kIoTypeNotSupported);
    plain->release();
}

TEST_F(DriverTest, CloseRefusesAnEmptyHolder)
{
    IO_File* noFile = nullptr;
    IO_Dir* noDir = nullptr;
    // Two kinds of empty holder are tried for both files and directories: a null holder pointer,
    // and a holder that points to null. Each answers false with EINVAL.
    EXPECT_FALSE(driver->closeFile(nullptr));
    EXPECT_EQ(driver->errorCode, EINVAL);
    driver->clearError();
    EXPECT_FALSE(driver->closeFile(&noFile));
    EXPECT_EQ(driver->errorCode, EINVAL);
    driver->clearError();
    EXPECT_FALSE(driver->closeDirectory(nullptr));
    EXPECT_EQ(driver->errorCode, EINVAL);
    driver->clearError();
    EXPECT_FALSE(driver->closeDirectory(&noDir));
    EXPECT_EQ(driver->errorCode, EINVAL);
}

TEST_F(DriverTest, CloseEmptiesTheHolderAndDeletesEvenWhenCloseFails)
{
    // The fault layer is built over a new use of the shared driver, taken with acquire. The
    // fixture's own use therefore stays valid after faulty is released.
    FaultInjectingDriver* faulty = new FaultInjectingDriver(driver->acquire());
    IO_File* file = faulty->openFile("/dir/file", kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // Only the next FileClose fails, with EIO. The reopen and close further down then succeed
    // normally.
    faulty->faults.failOnce(DriverOp::FileClose, EIO);
    EXPECT_FALSE(faulty->closeFile(&file));
    // The holder is emptied even though close failed. Neither the wrapper nor the wrapped driver
    // still counts the file as open, which is why it can be opened again below.
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(faulty->errorCode, EIO);
    EXPECT_EQ(faulty->openFileCount(), 0u);
    EXPECT_EQ(driver->openFileCount(), 0u);
    // Closed for good: the file opens again.
    file = faulty->openFile("/dir/file", kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(faulty->closeFile(&file));
    faulty->release();

    bool deleted = false;
    // closeDirectory must delete the directory and empty the holder, even though FailingDir's
    // close returns false with EIO.
    IO_Dir* directory = new FailingDir(driver, &deleted);
    EXPECT_FALSE(driver->closeDirectory(&directory));
    EXPECT_EQ(directory, nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(driver->errorCode, EIO);
}

TEST_F(DriverTest, AbsolutePathJoinsTheCurrentDirectory)
{
    // A relative name needs a non-empty current directory, and without one the result is null with
    // EINVAL. An absolute name is returned as it stands. A null name gives null and leaves the
    // error at 0. A trailing '/' on the current directory is not doubled: "/x/" plus "a/b" gives
    // "/x/a/b".
    static const struct { const char* current; const char* name; const char* expected; int error; } cases[] = {
        { "/x", "a", "/x/a", 0 },
        { "/x", "/a", "/a", 0 },
        { "/", "a", "/a", 0 },
        { "/x/", "a/b", "/x/a/b", 0 },
        { "", "a", "(null)", EINVAL },
        { nullptr, "a", "(null)", EINVAL },
        { "", "/a", "/a", 0 },         // absolute names need no directory
        { "/x", nullptr, "(null)", 0 },  // null name: error untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current != nullptr ? c.current : "(null current)");
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null name)");
        // clearError comes after setting the directory, so the code checked on the next line is
        // only what getAbsolutePath set.
        driver->setCurrentDirectoryText(c.current);
        driver->clearError();
        EXPECT_EQ(take(driver->getAbsolutePath(c.name)), c.expected);
        EXPECT_EQ(driver->errorCode, c.error);
    }
}

// The rows above join a mounted filesystem's paths with '/' in every
// build; only the host driver's join takes the host's separator.
TEST(DriverAbsolutePath, OnlyTheHostJoinsWithTheHostsSeparator)
{
    // Only a driver created as kDriverHost joins with kHostPathSeparator. For example, with the
    // separator '\\' the result would be "/x\\a", while mounted drivers give "/x/a".
    MemoryDriver* host = new MemoryDriver(kDriverHost);
    host->setCurrentDirectoryText("/x");
    EXPECT_EQ(take(host->getAbsolutePath("a")), std::string("/x") + kHostPathSeparator + "a");
    host->release();
}

TEST_F(DriverTest, PickErrorCodePrefersTheDriversErrorOverZeroAndMinusOne)
{
    // The stored error wins over a code of 0 or -1. For example, stored EIO with -1 gives EIO, and
    // stored 0 with -1 gives -1. Any other code wins over the stored one, so EIO with ENOSPC gives
    // ENOSPC.
    static const struct { int stored; int code; int expected; } cases[] = {
        { 0, 0, 0 },
        { 0, -1, -1 },
        { EIO, 0, EIO },
        { EIO, -1, EIO },
        { EIO, ENOSPC, ENOSPC },
        { 0, ENOSPC, ENOSPC },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        driver->errorCode = c.stored;
        EXPECT_EQ(driver->pickErrorCode(c.code), c.expected);
    }
}

TEST_F(DriverTest, BaseOperationsOfDriversThatLackThem)
{
    // A driver that overrides only what it must.
    class Minimal : public IO_Driver
    {
    public:
        // The type given here is what getFilesystemType answers further down, because Minimal does
        // not override that call.
        Minimal() : IO_Driver(kDriverExt2, true) {}
        unsigned getCapabilities() override { return kCapRead; }
        const char* getLineSeparator() override { return "\n"; }
        bool checkAccess(const char*, unsigned) override { return false; }
        bool getFileType(const char*, IO_DirEntry::T_FileType*) override { return false; }
        bool makeDirectory(const char*, const IO_FileRights*, const char*) override { return false; }
        IO_Dir* openDirectory(const char*) override { return nullptr; }
        bool changeDirectory(const char*) override { return false; }
        char* getCurrentDirectory() override { return nullptr; }
        bool isAbsolutePath(const char* path) override { return path[0] == '/'; }
        uint64_t getTotalSize(const char*) override { return 0; }
        uint32_t getBlockSize(const char*) override { return 0; }
    };
    Minimal* minimal = new Minimal;
    IO_FileRights rights;
    rights.initUnix(0644, 0, 0, 0, 0);
    // Base rights and remove operations fail with ENOSYS. The base openFile fails with
    // kIoTypeNotSupported instead. flush succeeds and the size queries give 0.
    EXPECT_FALSE(minimal->setRights("/a", &rights));
    EXPECT_EQ(minimal->errorCode, ENOSYS);
    EXPECT_EQ(minimal->getRights("/a"), nullptr);
    EXPECT_FALSE(minimal->removeFile("/a"));
    EXPECT_FALSE(minimal->removeDirectory("/a"));
    EXPECT_EQ(minimal->errorCode, ENOSYS);
    EXPECT_EQ(minimal->openFile("/a", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(minimal->errorCode, kIoTypeNotSupported);
    EXPECT_TRUE(minimal->flush());
    EXPECT_EQ(minimal->getFreeSize("/"), 0u);
    EXPECT_EQ(minimal->getVolumeName("/"), nullptr);
    EXPECT_EQ(minimal->getFilesystemType("/"), kDriverExt2);
    EXPECT_FALSE(minimal->usesDosAttributes());
    // setLongNames(false) must clear the longNames field that the base class keeps.
    minimal->setLongNames(false);
    EXPECT_FALSE(minimal->longNames);
    // Minimal was created with one use, so this release is the last one and answers true.
    EXPECT_TRUE(minimal->release());
}

// A driver is listed in DriverManager from its creation. Each acquire adds a use, and only the
// release that ends the last use deletes it and takes it off the list.
TEST(DriverUses, LastReleaseDeletesTheDriver)
{
    bool destroyed = false;
    MemoryDriver* driver = new MemoryDriver;
    // setDestroyedFlag lets the test see the destructor run without touching freed memory.
    driver->setDestroyedFlag(&destroyed);
    // Listed at creation, with one use.
    EXPECT_LT(DriverManager::findDriver(driver), DriverManager::findDriver(nullptr));

    // acquire returns the same pointer, so the driver now has two uses and the first release below
    // does not delete it.
    EXPECT_EQ(driver->acquire(), driver);
    EXPECT_FALSE(driver->release());
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(driver->release());
    EXPECT_TRUE(destroyed);
    // Once deleted, finding the driver gives the same index as finding null, which the earlier
    // check showed lies past the listed driver.
    EXPECT_EQ(DriverManager::findDriver(driver), DriverManager::findDriver(nullptr));
    // Releasing null through the manager answers true.
    EXPECT_TRUE(DriverManager::release(nullptr));
}
