// The test drivers keep the interface's contract, so that tests built on
// them mean something: the same cases run on the in-memory driver, on the
// host driver fenced into a scratch directory, and through the wrapper
// that plans faults.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>

#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/FaultInjectingDriver.h"
#include "support/MemoryDriver.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

// Runs one contract suite over three test drivers: the in-memory one, the host one confined to a
// scratch directory, and the fault-injecting wrapper around the in-memory one. Each must give the
// same sizes, positions and error codes for open modes, mode gates, refusals, file types,
// directories and relative paths. Fixture paths are built on base. Separate tests cover what only
// one double does: the host driver's confinement and name escapes, the memory driver's capacity
// and capability gates, and the wrapper's planned faults. take copies and frees the strings the
// driver returns.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// The fixture owns the driver and any file a test leaves open in file; TearDown closes that file
// before releasing the driver.
class DoubleContract : public ::testing::TestWithParam<const char*>
{
protected:
    // The parameter string picks the driver; any value other than the two named ones gets the
    // plain memory driver.
    void SetUp() override
    {
        std::string kind = GetParam();
        if (kind == "host") {
            driver = new ScratchHostDriver(scratch.path());
            // base takes the host driver's root; the memory drivers keep base empty, so names
            // become "/name".
            base = static_cast<ScratchHostDriver*>(driver)->root();
        } else if (kind == "wrapped memory") {
            // TearDown releases only the outer driver, the wrapper.
            driver = new FaultInjectingDriver(new MemoryDriver(kDriverHost));
        } else {
            driver = new MemoryDriver(kDriverHost);
        }
    }
    // A test that stops midway can leave file open, so it is closed here while the driver still
    // exists, before release.
    void TearDown() override
    {
        if (file != nullptr)
            driver->closeFile(&file);
        driver->release();
    }

    std::string path(const std::string& name) const { return base + "/" + name; }

    // Writes a file through the driver.
    void make(const std::string& name, const std::string& content)
    {
        IO_File* made = driver->openFile(path(name).c_str(), kOpenCreate, nullptr, nullptr);
        ASSERT_NE(made, nullptr) << driver->getErrorText();
        ASSERT_EQ(made->write(content.data(), content.size()), content.size());
        ASSERT_TRUE(driver->closeFile(&made));
    }

    // Returns "(missing)" instead of failing so that comparisons show the absence in their
    // message. The buffer is sized from getSize before the read.
    std::string read(const std::string& name)
    {
        IO_File* opened = driver->openFile(path(name).c_str(), kOpenRead, nullptr, nullptr);
        if (opened == nullptr)
            return "(missing)";
        std::string content(opened->getSize(), '\0');
        opened->read(&content[0], content.size());
        driver->closeFile(&opened);
        return content;
    }

    // Declared before driver, so the scratch directory exists when SetUp runs and is destroyed
    // after the other members.
    ScratchDirectory scratch;
    IO_Driver* driver = nullptr;
    std::string base;  // "" in memory, the scratch directory on the host
    IO_File* file = nullptr;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Doubles, DoubleContract,
                         ::testing::Values("memory", "host", "wrapped memory"));

// Each row starts by removing f. On a missing file, kOpenRead and kOpenEmpty fail with ENOENT,
// while kOpenCreate makes it. On an existing file, kOpenAppend places the position at the size 5,
// and kOpenEmpty and kOpenCreate cut the file to 0. Mode 5 is refused with EINVAL.
TEST_P(DoubleContract, OpenModesPlaceAndSizeTheFile)
{
    static const struct { unsigned mode; bool exists; int error; uint64_t size; uint64_t position; } cases[] = {
        { kOpenRead, true, 0, 5, 0 },
        { kOpenRewrite, true, 0, 5, 0 },
        { kOpenAppend, true, 0, 5, 5 },
        { kOpenEmpty, true, 0, 0, 0 },
        { kOpenCreate, true, 0, 0, 0 },
        { kOpenRead, false, ENOENT, 0, 0 },
        { kOpenEmpty, false, ENOENT, 0, 0 },
        { kOpenCreate, false, 0, 0, 0 },
        { 5, true, EINVAL, 0, 0 },  // the host's answer to a mode above 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.exists);
        // The result is ignored because the file is absent on the first row and after failed
        // opens.
        driver->removeFile(path("f").c_str());
        if (c.exists)
            make("f", "hello");
        file = driver->openFile(path("f").c_str(), c.mode, nullptr, nullptr);
        // errorCode is checked after a success too, so a driver must leave it at 0 when an open
        // succeeds.
        EXPECT_EQ(driver->errorCode, c.error);
        if (c.error != 0) {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getSize(), c.size);
        EXPECT_EQ(file->getPosition(), c.position);
        EXPECT_TRUE(driver->closeFile(&file));
    }
}

// Read mode refuses write, writeInPlace and truncate. Seeking to 11 in a 10-byte file fails and
// leaves the position at 0. A 16-byte read from 6 returns the last 4 bytes with no error.
TEST_P(DoubleContract, ModeGatesAndEndOfFileRules)
{
    make("f", "0123456789");
    char buffer[16];

    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->writeInPlace("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->truncate());
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->seek(11));
    EXPECT_EQ(driver->errorCode, kIoSeekAfterEnd);
    EXPECT_EQ(file->getPosition(), 0u);
    ASSERT_TRUE(file->seek(6));
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 4u);  // short at the end
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_TRUE(driver->closeFile(&file));

    // Rewrite mode allows only in-place changes. 3 bytes at 8 would end at 11, past the size 10,
    // so they are refused; 2 bytes end at 10 and pass. An appending write is refused.
    file = driver->openFile(path("f").c_str(), kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->seek(8));
    EXPECT_EQ(file->writeInPlace("abc", 3), 0u);  // would grow the file
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    ASSERT_TRUE(file->seek(8));
    EXPECT_EQ(file->writeInPlace("ab", 2), 2u);
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(read("f"), "01234567ab");

    // Append mode writes after the existing 10 bytes, making 12.
    file = driver->openFile(path("f").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("XY", 2), 2u);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(read("f"), "01234567abXY");
}

// An empty stream name, a directory opened as a file, and a second open of a file already open are
// each refused with their own code.
TEST_P(DoubleContract, OpenRefusals)
{
    make("f", "x");
    ASSERT_TRUE(driver->makeDirectory(path("d").c_str(), nullptr));

    EXPECT_EQ(driver->openFile(path("f").c_str(), kOpenRead, "", nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoNoSuchStream);
    EXPECT_EQ(driver->openFile(path("d").c_str(), kOpenRead, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoNotSameType);

    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoAlreadyOpen);
    EXPECT_TRUE(driver->closeFile(&file));
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    EXPECT_NE(file, nullptr);  // free again once closed
}

// The table separates getFileType from checkAccess. A file checked with kAccessDirectory still has
// its type found, but the access check fails with ENOTDIR. A trailing slash after a file, or a
// path through a file, fails both calls.
TEST_P(DoubleContract, TypesAccessAndDirectories)
{
    make("f", "x");
    ASSERT_TRUE(driver->makeDirectory(path("d").c_str(), nullptr));
    make("d/inner", "yy");

    static const struct { const char* name; unsigned access; bool typeOk; int type; bool accessOk; int error; } cases[] = {
        { "f", 0, true, IO_DirEntry::kFileRegular, true, 0 },
        { "f/", 0, false, -1, false, ENOTDIR },
        { "f", kAccessDirectory, true, IO_DirEntry::kFileRegular, false, ENOTDIR },
        { "d", kAccessDirectory, true, IO_DirEntry::kFileDirectory, true, 0 },
        { "d/", 0, true, IO_DirEntry::kFileDirectory, true, 0 },
        { "missing", 0, false, -1, false, ENOENT },
        { "f/x", 0, false, -1, false, ENOTDIR },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to -1, so a call that claims success without setting type shows up as a mismatch.
        IO_DirEntry::T_FileType type = (IO_DirEntry::T_FileType)-1;
        EXPECT_EQ(driver->getFileType(path(c.name).c_str(), &type), c.typeOk);
        // What a failure leaves in type is not said.
        if (c.typeOk)
            EXPECT_EQ((int)type, c.type);
        EXPECT_EQ(driver->checkAccess(path(c.name).c_str(), c.access), c.accessOk);
        EXPECT_EQ(driver->errorCode, c.error);
    }

    // A second makeDirectory gives EEXIST, and removing a directory that is not empty gives
    // ENOTEMPTY.
    EXPECT_FALSE(driver->makeDirectory(path("d").c_str(), nullptr));
    EXPECT_EQ(driver->errorCode, EEXIST);
    EXPECT_FALSE(driver->removeDirectory(path("d").c_str()));
    EXPECT_EQ(driver->errorCode, ENOTEMPTY);

    IO_Dir* directory = driver->openDirectory(path("d").c_str());
    ASSERT_NE(directory, nullptr);
    // findEntry hands back an entry the caller deletes, here through unique_ptr.
    std::unique_ptr<IO_DirEntry> found(directory->findEntry("inner"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size, 2u);
    // Lower case makes a long name, except on the host, which has no 8.3
    // names to tell apart.
    EXPECT_EQ(found->longName, std::string(GetParam()) == "host" ? 0 : 1);
    EXPECT_EQ(directory->findEntry("absent"), nullptr);
    std::unique_ptr<IO_DirIterator> walk(directory->openIterator());
    std::set<std::string> names;
    // Each entry from next() belongs to the caller and is deleted once its name is taken.
    while (IO_DirEntry* entry = walk->next()) {
        names.insert(entry->name);
        delete entry;
    }
    // The host lists "." and ".." too.
    names.erase(".");
    names.erase("..");
    EXPECT_EQ(names, std::set<std::string>({ "inner" }));
    // The iterator is destroyed before the directory it walks is closed.
    walk.reset();
    EXPECT_TRUE(driver->closeDirectory(&directory));

    // Emptying d first lets removeDirectory succeed, and a later access check no longer finds it.
    EXPECT_TRUE(driver->removeFile(path("d/inner").c_str()));
    EXPECT_TRUE(driver->removeDirectory(path("d").c_str()));
    EXPECT_FALSE(driver->checkAccess(path("d").c_str(), 0));
}

// After changeDirectory, a bare name and a path with .. and . both resolve inside d, and
// getAbsolutePath joins the current directory with the name. Changing into a plain file fails with
// ENOTDIR.
TEST_P(DoubleContract, RelativePathsFollowTheCurrentDirectory)
{
    ASSERT_TRUE(driver->makeDirectory(path("d").c_str(), nullptr));
    ASSERT_TRUE(driver->changeDirectory(path("d").c_str()));
    EXPECT_EQ(take(driver->getCurrentDirectory()), path("d"));
    file = driver->openFile("rel", kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_TRUE(driver->checkAccess(path("d/rel").c_str(), 0));
    EXPECT_TRUE(driver->checkAccess("../d/./rel", 0));
    EXPECT_EQ(take(driver->getAbsolutePath("rel")), path("d/rel"));
    make("plain", "");
    EXPECT_FALSE(driver->changeDirectory(path("plain").c_str()));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
}

// A symlink inside the root points at a second scratch directory. Absolute paths, parent steps, a
// path whose .. steps climb above the root, and a path through the link are all refused with
// EACCES, by both openFile and makeDirectory.
TEST(ScratchHostDriver, StaysInsideItsScratchDirectory)
{
    ScratchDirectory scratch;
    ScratchDirectory outside;
    ScratchHostDriver* driver = new ScratchHostDriver(scratch.path());
    std::string link = driver->root() + "/out";
    ASSERT_EQ(symlink(outside.path().c_str(), link.c_str()), 0);
    static const char* const refused[] = {
        "/etc/passwd", "..", "../x", "/", "sub/../../x", "out/x",
    };
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        IO_File* file = driver->openFile(path, kOpenCreate, nullptr, nullptr);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(driver->errorCode, EACCES);
        EXPECT_FALSE(driver->makeDirectory(path, nullptr));
        EXPECT_EQ(driver->errorCode, EACCES);
    }
    // The shell check confirms that no refused call left anything in the outside directory.
    EXPECT_EQ(runCommand("test -z \"$(ls -A '" + outside.path() + "')\""), 0);
    driver->release();
}

// Hex bytes in angle brackets stand for raw host bytes. The file made as "a<2a>b<e9>" exists on
// disk as a*b followed by the byte 0xe9, and listing the directory gives back the escaped form.
TEST(ScratchHostDriver, EscapedNamesReachTheHostBytes)
{
    ScratchDirectory scratch;
    ScratchHostDriver* driver = new ScratchHostDriver(scratch.path());
    IO_File* file = driver->openFile("a<2a>b<e9>", kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(driver->closeFile(&file));
    struct stat status;
    EXPECT_EQ(stat((driver->root() + "/a*b\xe9").c_str(), &status), 0);

    IO_Dir* directory = driver->openDirectory(".");
    ASSERT_NE(directory, nullptr);
    IO_DirIterator* walk = directory->openIterator();
    IO_DirEntry* entry = walk->next();
    // Entries starting with a dot are skipped; here these are only . and .., since the scratch
    // directory holds one file.
    while (entry != nullptr && entry->name[0] == '.') {   // "." and ".."
        delete entry;
        entry = walk->next();
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "a<2a>b<e9>");
    delete entry;
    delete walk;
    driver->closeDirectory(&directory);

    // An escape for the path separator byte is refused as an invalid name, and an escape wider
    // than one byte is refused as a Unicode name.
    EXPECT_EQ(driver->openFile("x<2f>y", kOpenCreate, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoInvalidName);
    EXPECT_EQ(driver->openFile("x<20ac>", kOpenCreate, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoUnicodeName);
    driver->release();
}

// With a capacity of 10, writing 7 bytes leaves 3 free. A 6-byte write then stores 3 and reports
// ENOSPC. Overwriting from offset 0 needs no new room, so the file reads ABC3456789.
TEST(MemoryDriver, CapacityCutsWritesShortWithNoSpace)
{
    MemoryDriver* driver = new MemoryDriver;
    driver->setCapacity(10);
    IO_File* file = driver->openFile("/f", kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("0123456", 7), 7u);
    EXPECT_EQ(driver->getFreeSize("/"), 3u);
    EXPECT_EQ(file->write("789abc", 6), 3u);
    EXPECT_EQ(driver->errorCode, ENOSPC);
    EXPECT_EQ(driver->getFreeSize("/"), 0u);
    // Rewriting what exists takes no room.
    ASSERT_TRUE(file->seek(0));
    EXPECT_EQ(file->write("ABC", 3), 3u);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(driver->content("/f"), "ABC3456789");
    driver->release();
}

TEST(FaultInjectingDriver, PlannedFailuresHitTheChosenCall)
{
    MemoryDriver* memory = new MemoryDriver;
    FaultInjectingDriver* driver = new FaultInjectingDriver(memory);
    // failOnce counts opens from 0, so index 2 makes only the third open fail, with EIO.
    driver->faults.failOnce(DriverOp::Open, EIO, 2);  // the third open
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::string name = "/f" + std::to_string(i);
        IO_File* file = driver->openFile(name.c_str(), kOpenCreate, nullptr, nullptr);
        EXPECT_EQ(file == nullptr, i == 2);
        // The next successful open resets errorCode to 0.
        EXPECT_EQ(driver->errorCode, i == 2 ? EIO : 0);
        if (file != nullptr)
            driver->closeFile(&file);
    }
    // The failed open still counts as a call, giving 4, but it never reached the memory driver,
    // which holds no f2.
    EXPECT_EQ(driver->faults.calls(DriverOp::Open), 4u);
    EXPECT_EQ(memory->openFileCount(), 0u);
    EXPECT_TRUE(memory->exists("/f3"));
    EXPECT_FALSE(memory->exists("/f2"));   // the failed open never reached it
    // failAlways fails every flush, and none of them reaches the memory driver.
    driver->faults.failAlways(DriverOp::Flush, ENOSPC);
    EXPECT_FALSE(driver->flush());
    EXPECT_FALSE(driver->flush());
    EXPECT_EQ(driver->errorCode, ENOSPC);
    EXPECT_EQ(driver->faults.calls(DriverOp::Flush), 2u);
    EXPECT_EQ(memory->flushCount(), 0u);
    driver->release();
}

TEST(MemoryDriver, CapabilitiesGateOperationsAndCase)
{
    // In the table, each capability allows its own open mode: kCapRead for reading, kCapRewrite
    // for rewriting, kCapModify for emptying and kCapCreate for creating. Each row's other mode is
    // refused with kIoInvalidOpenMode.
    static const struct { unsigned caps; unsigned mode; bool opens; } cases[] = {
        { kCapRead, kOpenRead, true },
        { kCapRead, kOpenRewrite, false },
        { kCapRead | kCapRewrite, kOpenRewrite, true },
        { kCapRead | kCapRewrite, kOpenAppend, false },
        { kCapRead | kCapModify, kOpenEmpty, true },
        { kCapRead | kCapModify, kOpenCreate, false },
        { kCapCreate, kOpenCreate, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caps);
        SCOPED_TRACE(c.mode);
        MemoryDriver* driver = new MemoryDriver(kDriverFat16, c.caps);
        driver->addFile("/FILE.TXT", "x");
        IO_File* file = driver->openFile("/FILE.TXT", c.mode, nullptr, nullptr);
        EXPECT_EQ(file != nullptr, c.opens);
        EXPECT_EQ(driver->errorCode, c.opens ? 0 : kIoInvalidOpenMode);
        if (file != nullptr)
            driver->closeFile(&file);
        driver->release();
    }
    // With 0x100 (the FAT default) names compare without case; without it
    // they keep it.
    MemoryDriver* fat = new MemoryDriver(kDriverFat16);
    fat->addFile("/FILE.TXT", "x");
    EXPECT_TRUE(fat->checkAccess("/file.txt", 0));
    // The FAT16 driver also reports CR LF as its line separator, while ext2 reports LF.
    EXPECT_STREQ(fat->getLineSeparator(), "\r\n");
    fat->release();
    MemoryDriver* ext2 = new MemoryDriver(kDriverExt2);
    ext2->addFile("/FILE", "x");
    EXPECT_FALSE(ext2->checkAccess("/file", 0));
    EXPECT_EQ(ext2->errorCode, ENOENT);
    EXPECT_STREQ(ext2->getLineSeparator(), "\n");
    ext2->release();
}
