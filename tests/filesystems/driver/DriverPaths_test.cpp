// The path operations of a driver over a support, on a toy filesystem:
// resolution, opening and creating, removing, directories shared by use
// count, the dirty mark and the save-onto-itself mode.
#include "filesystems/driver/Driver.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "filesystems/driver/Fichier_Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "host/PathSeparator.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/MemorySupport.h"
#include "support/ToyFilesystem.h"

namespace {

// a, b, b/c with a file g, an empty directory e, a file f.
void populate(ToyDriver* toy)
{
    toy->addDirectory("a");
    toy->addDirectory("b");
    toy->addDirectory("b/c");
    // Three bytes of content; the append case later expects its position at 3.
    toy->addFile("b/c/g", "gee");
    toy->addDirectory("e");
    toy->addFile("f", "eff");
}

// Linear search of the driver's open-directory table by object pointer; 0 means the directory is
// not open.
size_t useCountOf(Driver* driver, Repertoire_Driver* directory)
{
    for (size_t i = 0; i < driver->openDirectories.getSize(); ++i)
        if (driver->openDirectories[i].directory == directory)
            return static_cast<size_t>(driver->openDirectories[i].useCount);
    return 0;
}

}  // namespace

// resolvePath opens and returns the parent directory of the last name. It fills parent and name
// with allocated strings and reports a trailing slash. The parent text keeps the path as written,
// so "/b//c//g" gives "/b//c", not a cleaned form. A missing last name still resolves, because
// only the parent must exist. A missing or non-directory step fails with ENOENT or ENOTDIR and
// leaves both outputs null.
TEST(DriverPaths, ResolvesNamesAndParents)
{
    static const struct {
        const char* path;
        bool found;
        const char* parent;
        const char* name;
        bool slash;
        int error;
    } cases[] = {
        { "/", true, "/", "", false, 0 },
        { "///", true, "/", "", false, 0 },
        { "f", true, ".", "f", false, 0 },
        { "/f", true, "/", "f", false, 0 },
        { "b/c/", true, "b", "c", true, 0 },
        { "/b//c//g", true, "/b//c", "g", false, 0 },
        { "b/./c/../c/g", true, "b/./c/../c", "g", false, 0 },
        { "b/x/g", false, nullptr, nullptr, false, ENOENT },
        { "f/g", false, nullptr, nullptr, false, ENOTDIR },
        { "missing", true, ".", "missing", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ToyVolume volume;
        populate(volume.driver);
        char* parent = nullptr;
        char* name = nullptr;
        // Preset to true so the cases expecting false show that resolvePath cleared it.
        bool slash = true;
        Repertoire_Driver* directory = volume.driver->resolvePath(c.path, &parent, &name, &slash);
        EXPECT_EQ(directory != nullptr, c.found);
        EXPECT_EQ(volume.driver->errorCode, c.error);
        if (directory != nullptr) {
            EXPECT_STREQ(parent, c.parent);
            EXPECT_STREQ(name, c.name);
            EXPECT_EQ(slash, c.slash);
            // The returned directory stays open for the caller, so it must be closed before the
            // open-objects check.
            volume.driver->closeDriverDirectory(&directory);
        } else {
            EXPECT_EQ(parent, nullptr);
            EXPECT_EQ(name, nullptr);
        }
        // Only what the caller holds stays open.
        EXPECT_FALSE(volume.driver->hasOpenObjects());
        // The strings are released with free, which also accepts the nulls left by a failed
        // resolution.
        free(parent);
        free(name);
    }
}

// Two spellings of b/c resolve to one shared object whose use count rises to 2. Each close drops
// one use and nulls the caller's pointer. Closing a null pointer fails with EINVAL.
TEST(DriverPaths, OneDirectoryOpenedTwiceIsOneObject)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    populate(toy);
    IO_Dir* root = toy->openDirectory("/");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getIdentifier(), ToyDriver::kRootNode);
    IO_Dir* first = toy->openDirectory("b/c");
    IO_Dir* second = toy->openDirectory("/b/./c/../c/");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    Repertoire_Driver* shared = static_cast<Repertoire_Driver*>(first);
    EXPECT_EQ(useCountOf(toy, shared), 2u);
    EXPECT_TRUE(toy->closeDirectory(&second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(useCountOf(toy, shared), 1u);
    EXPECT_TRUE(toy->closeDirectory(&first));
    EXPECT_TRUE(toy->closeDirectory(&root));
    EXPECT_FALSE(toy->hasOpenObjects());
    IO_Dir* none = nullptr;
    EXPECT_FALSE(toy->closeDirectory(&none));
    EXPECT_EQ(toy->errorCode, EINVAL);
}

// Each case runs on a freshly populated volume and returns whether the operation succeeded. After
// it, errorCode must match and nothing may stay open, so cases that open something close it
// themselves.
TEST(DriverPaths, OperationsRefuseWhatTheyMust)
{
    static const struct {
        const char* name;
        std::function<bool(ToyDriver*)> run;
        bool ok;
        int error;
    } cases[] = {
        { "remove an open file",
          [](ToyDriver* d) {
              IO_File* f = d->openFile("f", kOpenRead, nullptr, nullptr);
              bool ok = d->removeFile("/f");
              // The refused call's code is saved across the close and put back, so the check sees
              // that code whatever the close leaves in errorCode.
              int code = d->errorCode;
              d->closeFile(&f);
              d->errorCode = code;
              return ok;
          },
          false, kIoAlreadyOpen },
        { "remove a file", [](ToyDriver* d) { return d->removeFile("f") && !d->nodeOf("f"); },
          true, 0 },
        { "remove a directory as a file", [](ToyDriver* d) { return d->removeFile("a"); }, false,
          EISDIR },
        { "remove a missing file", [](ToyDriver* d) { return d->removeFile("x"); }, false,
          ENOENT },
        { "remove a file with a trailing slash", [](ToyDriver* d) { return d->removeFile("f/"); },
          false, EINVAL },
        { "remove the current directory",
          [](ToyDriver* d) { return d->changeDirectory("b/c") && d->removeDirectory("/b/c"); },
          false, EBUSY },
        { "remove the root by another name",
          [](ToyDriver* d) {
              // A slot named "loop" in a, pointing at the root node, makes the root reachable
              // under another name. Removing it must still be refused with EBUSY.
              d->node(d->nodeOf("a"))->slots.push_back(
                  ToyDriver::Slot{ "loop", ToyDriver::kRootNode, 999, false, false });
              return d->removeDirectory("a/loop");
          },
          false, EBUSY },
        { "remove the parent through its own entry",
          [](ToyDriver* d) {
              // A slot in e that points back at e itself. Removing e/self targets the very
              // directory opened as the parent for the operation, which gives kIoAlreadyOpen.
              d->node(d->nodeOf("e"))->slots.push_back(
                  ToyDriver::Slot{ "self", d->nodeOf("e"), 998, false, false });
              return d->removeDirectory("e/self");
          },
          false, kIoAlreadyOpen },
        { "remove an open directory",
          [](ToyDriver* d) {
              IO_Dir* open = d->openDirectory("e");
              bool ok = d->removeDirectory("e");
              int code = d->errorCode;
              d->closeDirectory(&open);
              d->errorCode = code;
              return ok;
          },
          false, kIoAlreadyOpen },
        { "remove .", [](ToyDriver* d) { return d->removeDirectory("b/."); }, false, EINVAL },
        { "remove ..", [](ToyDriver* d) { return d->removeDirectory("b/.."); }, false, EINVAL },
        { "remove /", [](ToyDriver* d) { return d->removeDirectory("/"); }, false, EINVAL },
        { "remove a full directory", [](ToyDriver* d) { return d->removeDirectory("b"); }, false,
          ENOTEMPTY },
        { "remove a file as a directory", [](ToyDriver* d) { return d->removeDirectory("f"); },
          false, ENOTDIR },
        { "remove an empty directory",
          [](ToyDriver* d) { return d->removeDirectory("e") && !d->nodeOf("e"); }, true, 0 },
        { "open mode 5",
          [](ToyDriver* d) { return d->openFile("f", 5, nullptr, nullptr) != nullptr; }, false,
          kIoInvalidOpenMode },
        { "open with a trailing slash",
          [](ToyDriver* d) { return d->openFile("f/", kOpenRead, nullptr, nullptr) != nullptr; },
          false, EINVAL },
        { "open a directory as a file",
          [](ToyDriver* d) { return d->openFile("a", kOpenRead, nullptr, nullptr) != nullptr; },
          false, kIoNotSameType },
        { "open a directory by type",
          [](ToyDriver* d) {
              // The generic open refuses a directory type with EINVAL, while openFile on a
              // directory reports kIoNotSameType.
              return d->open("a", kOpenRead, IO_DirEntry::kFileDirectory, nullptr, nullptr) !=
                     nullptr;
          },
          false, EINVAL },
        { "open a missing file in mode 1",
          [](ToyDriver* d) { return d->openFile("x", kOpenRewrite, nullptr, nullptr) != nullptr; },
          false, ENOENT },
        { "open a named stream",
          [](ToyDriver* d) { return d->openFile("f", kOpenRead, "s", nullptr) != nullptr; },
          false, kIoNoSuchStream },
        { "open a file that is open",
          [](ToyDriver* d) {
              // The first open stays held while the second is attempted, so the refusal comes from
              // the open-file table.
              IO_File* f = d->openFile("f", kOpenRead, nullptr, nullptr);
              bool ok = d->openFile("f", kOpenRead, nullptr, nullptr) != nullptr;
              int code = d->errorCode;
              d->closeFile(&f);
              d->errorCode = code;
              return ok;
          },
          false, kIoAlreadyOpen },
        { "open a device of a wrong type",
          [](ToyDriver* d) {
              return d->openDevice("f", kOpenRead, IO_DirEntry::kFileFifo, nullptr, nullptr) !=
                     nullptr;
          },
          false, EINVAL },
        { "make a directory", [](ToyDriver* d) { return d->makeDirectory("b/n", nullptr); }, true,
          0 },
        { "make a directory with no name",
          [](ToyDriver* d) { return d->makeDirectory("b/", nullptr); }, false, EINVAL },
        { "make a directory that exists",
          [](ToyDriver* d) { return d->makeDirectory("a", nullptr); }, false, EEXIST },
        { "change to a file", [](ToyDriver* d) { return d->changeDirectory("f"); }, false,
          ENOTDIR },
        { "type of a file with a trailing slash",
          [](ToyDriver* d) {
              IO_DirEntry::T_FileType type;
              return d->getFileType("f/", &type);
          },
          false, ENOTDIR },
        { "access to execute", [](ToyDriver* d) { return d->checkAccess("f", kAccessExecute); },
          false, EACCES },
        { "access to a read-only file",
          [](ToyDriver* d) {
              // The node's rights are replaced directly before asking for write access.
              d->node(d->nodeOf("f"))->rights.initDos(true, false, false, false);
              return d->checkAccess("f", kAccessWrite);
          },
          false, EACCES },
        { "access to a file as a directory",
          [](ToyDriver* d) { return d->checkAccess("f", kAccessDirectory); }, false, ENOTDIR },
        { "access to a directory", [](ToyDriver* d) { return d->checkAccess("b/c/", kAccessRead); },
          true, 0 },
        { "rights of a missing file", [](ToyDriver* d) { return d->getRights("x") != nullptr; },
          false, ENOENT },
    };
    // The same three checks run for every case: result, error code, and nothing left open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToyVolume volume;
        populate(volume.driver);
        EXPECT_EQ(c.run(volume.driver), c.ok);
        EXPECT_EQ(volume.driver->errorCode, c.error);
        EXPECT_FALSE(volume.driver->hasOpenObjects());
    }
}

// A directory that cannot write its changes when it is closed after the
// main step: the step fails with the close's error and a file made is
// closed again.
TEST(DriverPaths, AFailedCloseOfTheParentFailsTheOperation)
{
    // With failDirectoryWrite set, the parent directory's write on close fails after the main step
    // has been done. The operation then reports kDriverBadSectorWrite, and a file it created is
    // not left open.
    static const struct {
        const char* name;
        std::function<bool(ToyDriver*)> run;
        int error;
    } cases[] = {
        { "create a file",
          [](ToyDriver* d) { return d->openFile("b/n", kOpenCreate, nullptr, nullptr) != nullptr; },
          kDriverBadSectorWrite },
        { "make a directory", [](ToyDriver* d) { return d->makeDirectory("b/n", nullptr); },
          kDriverBadSectorWrite },
        { "remove a file", [](ToyDriver* d) { return d->removeFile("b/c/g"); },
          kDriverBadSectorWrite },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToyVolume volume;
        populate(volume.driver);
        volume.driver->failDirectoryWrite = true;
        EXPECT_FALSE(c.run(volume.driver));
        EXPECT_EQ(volume.driver->errorCode, c.error);
        EXPECT_FALSE(volume.driver->hasOpenObjects());
    }
}

// One capability bit is cleared per case. A missing open-mode capability gives kIoInvalidOpenMode,
// missing remove or make-directory gives ENOSYS, and missing read makes even resolving "/" fail
// with EPERM. An empty dirtyCalls shows that no refused call wrote the dirty mark.
TEST(DriverPaths, MissingCapabilitiesRefuse)
{
    static const struct {
        const char* name;
        unsigned withdrawn;
        std::function<bool(ToyDriver*)> run;
        int error;
    } cases[] = {
        { "resolution without reading", kCapRead,
          [](ToyDriver* d) { return d->openDirectory("/") != nullptr; }, EPERM },
        { "mode 1 without rewrite", kCapRewrite,
          [](ToyDriver* d) { return d->openFile("f", kOpenRewrite, nullptr, nullptr) != nullptr; },
          kIoInvalidOpenMode },
        { "mode 2 without modify", kCapModify,
          [](ToyDriver* d) { return d->openFile("f", kOpenAppend, nullptr, nullptr) != nullptr; },
          kIoInvalidOpenMode },
        { "mode 4 without create", kCapCreate,
          [](ToyDriver* d) { return d->openFile("n", kOpenCreate, nullptr, nullptr) != nullptr; },
          kIoInvalidOpenMode },
        { "rights without modify", kCapModify,
          [](ToyDriver* d) {
              IO_FileRights rights;
              rights.initDos(true, false, false, false);
              return d->setRights("f", &rights);
          },
          kIoInvalidOpenMode },
        { "write access without modify", kCapModify,
          [](ToyDriver* d) { return d->checkAccess("f", kAccessWrite); }, EACCES },
        { "remove without remove", kCapRemove, [](ToyDriver* d) { return d->removeFile("f"); },
          ENOSYS },
        { "rmdir without remove", kCapRemove,
          [](ToyDriver* d) { return d->removeDirectory("e"); }, ENOSYS },
        { "mkdir without make directory", kCapMakeDirectory,
          [](ToyDriver* d) { return d->makeDirectory("n", nullptr); }, ENOSYS },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToyVolume volume;
        populate(volume.driver);
        // Only the withdrawn bit is cleared; every other capability stays.
        volume.driver->capabilities &= ~c.withdrawn;
        EXPECT_FALSE(c.run(volume.driver));
        EXPECT_EQ(volume.driver->errorCode, c.error);
        EXPECT_TRUE(volume.driver->dirtyCalls.empty());
    }
}

// Each case first moves to a start directory, then follows a relative or absolute path. The text
// from getCurrentDirectory is normalized ("..//.." from /b/c gives "/") and must match
// currentDirectoryId.
TEST(DriverPaths, ChangingDirectoryFollowsThePath)
{
    static const struct {
        const char* start;
        const char* path;
        const char* text;
        uint64_t (*node)(ToyDriver*);
    } cases[] = {
        { "/", "a/../b/./c", "/b/c", [](ToyDriver* d) { return d->nodeOf("b/c"); } },
        { "/b", "c", "/b/c", [](ToyDriver* d) { return d->nodeOf("b/c"); } },
        { "/b/c", "..//..", "/", [](ToyDriver*) { return ToyDriver::kRootNode; } },
        { "/b/c", "/a/", "/a", [](ToyDriver* d) { return d->nodeOf("a"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ToyVolume volume;
        ToyDriver* toy = volume.driver;
        populate(toy);
        ASSERT_TRUE(toy->changeDirectory(c.start));
        ASSERT_TRUE(toy->changeDirectory(c.path));
        // The text is allocated and released with free.
        char* text = toy->getCurrentDirectory();
        EXPECT_STREQ(text, c.text);
        free(text);
        EXPECT_EQ(toy->currentDirectoryId, c.node(toy));
        EXPECT_FALSE(toy->hasOpenObjects());
    }
}

// Where the host writes '\' between names, the mount table hands a mounted
// driver "\b\c" from "0:\b\c": the driver walks it as "/b/c".
TEST(DriverPaths, TheHostsOwnSeparatorAlsoSeparatesNames)
{
    // On a host that already uses '/', the rewritten paths would equal the plain ones, so the case
    // adds nothing.
    if (kHostPathSeparator == '/')
        GTEST_SKIP() << "the host separates names with '/' already";
    // Rewrites every '/' into the host separator, giving "\b\c\g" from "/b/c/g" where the host
    // uses '\'.
    auto hostForm = [](std::string path) {
        for (char& c : path)
            if (c == '/')
                c = kHostPathSeparator;
        return path;
    };
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    populate(toy);
    EXPECT_TRUE(toy->isAbsolutePath(hostForm("/b").c_str()));

    char* parent = nullptr;
    char* name = nullptr;
    bool slash = false;
    // The parent comes back with '/' between names even though the input used the host separator.
    Repertoire_Driver* directory = toy->resolvePath(hostForm("/b/c/g").c_str(), &parent, &name, &slash);
    ASSERT_NE(directory, nullptr);
    EXPECT_STREQ(parent, "/b/c");
    EXPECT_STREQ(name, "g");
    toy->closeDriverDirectory(&directory);
    free(parent);
    free(name);

    IO_File* file = toy->openFile(hostForm("/b/c/g").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr) << toy->errorCode;
    toy->closeFile(&file);

    ASSERT_TRUE(toy->changeDirectory(hostForm("/b/c").c_str()));
    ASSERT_TRUE(toy->changeDirectory(hostForm("../../a/").c_str()));
    char* text = toy->getCurrentDirectory();
    EXPECT_STREQ(text, "/a");
    free(text);
    EXPECT_EQ(toy->currentDirectoryId, toy->nodeOf("a"));
    EXPECT_FALSE(toy->hasOpenObjects());
}

// The extra argument to openFile and makeDirectory is a short name that reaches the toy as
// lastShortName. operationDepth returns to 0 once the created file is closed.
TEST(DriverPaths, CreatesInModeFourAndCarriesTheShortName)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    populate(toy);
    IO_File* file = toy->openFile("b/New File.txt", kOpenCreate, nullptr, nullptr, "NEWFILE.TXT");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(toy->nodeOf("b/New File.txt") != 0);
    EXPECT_EQ(file->write("hello", 5), 5u);
    EXPECT_TRUE(toy->closeFile(&file));
    EXPECT_EQ(toy->content("b/New File.txt"), "hello");
    EXPECT_EQ(toy->operationDepth, 0u);

    EXPECT_EQ(toy->lastShortName, "NEWFILE.TXT");
    EXPECT_TRUE(toy->makeDirectory("b/Long Directory", nullptr, "LONGDI~1"));
    EXPECT_EQ(toy->lastShortName, "LONGDI~1");

    // Mode 4 of an existing file empties it; mode 2 goes to its end.
    file = toy->openFile("f", kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 0u);
    toy->closeFile(&file);
    EXPECT_EQ(toy->content("f"), "");
    file = toy->openFile("b/c/g", kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getPosition(), 3u);
    toy->closeFile(&file);
}

// The entry's key, from getIdentifier(), differs from its raw identifier. The open-file table and
// findOpenFile use the key, while the toy file keeps the raw identifier as its node.
TEST(DriverPaths, TheOpenFileTableIsKeyedByTheEntryKey)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    populate(toy);
    IO_Dir* root = toy->openDirectory("/");
    IO_DirEntry* entry = root->findEntry("f");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->getIdentifier(), entry->identifier);
    IO_File* file = toy->openFile("f", kOpenRead, nullptr, nullptr);
    ASSERT_EQ(toy->openFiles.getSize(), 1u);
    EXPECT_EQ(toy->openFiles[0].key, entry->getIdentifier());
    EXPECT_EQ(toy->findOpenFile(entry->getIdentifier()), file);
    EXPECT_EQ(static_cast<ToyFile*>(file)->node, entry->identifier);
    delete entry;
    toy->closeFile(&file);
    EXPECT_EQ(toy->openFiles.getSize(), 0u);
    toy->closeDirectory(&root);
}

TEST(DriverPaths, RightsAndTypesByPath)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    populate(toy);
    IO_FileRights rights;
    // The owner and group set here, 5 and 6, are read back below.
    rights.initUnix(0600, 0, 5, 6, 0);
    EXPECT_TRUE(toy->setRights("b/c/g", &rights));
    // setRights leaves no operation pending.
    EXPECT_EQ(toy->operationDepth, 0u);
    IO_FileRights* read = toy->getRights("b/c/g");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->unixMode, 0600u);
    EXPECT_EQ(read->owner, 5u);
    delete read;
    // An empty name is the directory itself, through its "." entry.
    EXPECT_TRUE(toy->setRights("b/c/", &rights));
    EXPECT_EQ(toy->node(toy->nodeOf("b/c"))->rights.group, 6u);

    IO_DirEntry::T_FileType type = IO_DirEntry::kFileRegular;
    EXPECT_TRUE(toy->getFileType("/", &type));
    EXPECT_EQ(type, IO_DirEntry::kFileDirectory);
    EXPECT_TRUE(toy->getFileType("b/c/g", &type));
    EXPECT_EQ(type, IO_DirEntry::kFileRegular);
    // A failed lookup still writes kFileOther into the type, overwriting the kFileRegular left by
    // the previous call.
    EXPECT_FALSE(toy->getFileType("b/x", &type));
    EXPECT_EQ(type, IO_DirEntry::kFileOther);
    // 1024-byte blocks, 512 of them, giving 524288 bytes in all.
    EXPECT_EQ(toy->getTotalSize("/"), 1024u * 512u);
    EXPECT_EQ(toy->getBlockSize("/"), 1024u);
    EXPECT_STREQ(toy->getLineSeparator(), "\r\n");
    EXPECT_FALSE(toy->hasOpenObjects());
}

// errorCode is set directly, and getErrorText maps driver codes and the I/O code kIoAlreadyOpen
// alike.
TEST(DriverPaths, ErrorTextsOfTheGenericRange)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    static const struct {
        int code;
        const char* text;
    } cases[] = {
        { kDriverBadSectorRead, "bad sector on read" },
        { kDriverSparseNotZero, "not 0 value found on sparse data initialization" },
        { kDriverReadOnly, "driver is in read-only mode" },
        { kIoAlreadyOpen, "file is already opened" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        toy->errorCode = c.code;
        EXPECT_STREQ(toy->getErrorText(), c.text);
    }
}

// dirtyCalls logs each write of the volume's dirty mark: true sets it, false clears it. Creating a
// file sets the mark, and a flush clears it only when nothing is mid-operation, the mark was
// written, and the volume was not found dirty. Otherwise keepDirty is set and the mark stays. The
// second flush must add no call in any case, the clean one included, since its mark is already
// clear.
TEST(DriverDirtyMark, FollowsTheModifications)
{
    static const struct {
        const char* name;
        bool foundDirty;
        bool failMark;
        bool midOperation;
        std::vector<bool> calls;
        bool markSetAfter;
        bool keptAfter;
    } cases[] = {
        { "a clean change", false, false, false, { true, false }, false, false },
        { "a flush in the middle of a change", false, false, true, { true }, true, true },
        { "a mark that cannot be written", false, true, false, { true }, true, true },
        { "a volume found dirty", true, false, false, {}, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToyVolume volume;
        ToyDriver* toy = volume.driver;
        // Found dirty means the mark is already set and is to be kept.
        toy->dirtyMarkSet = toy->keepDirty = c.foundDirty;
        toy->failDirtyMark = c.failMark;
        IO_File* file = toy->openFile("new", kOpenCreate, nullptr, nullptr);
        ASSERT_NE(file, nullptr);   // a failed mark does not stop the change
        toy->closeFile(&file);
        if (c.midOperation)
            ++toy->operationDepth;
        EXPECT_TRUE(toy->flush());
        EXPECT_EQ(toy->dirtyCalls, c.calls);
        EXPECT_EQ(toy->dirtyMarkSet, c.markSetAfter);
        EXPECT_EQ(toy->keepDirty, c.keptAfter);
        // Once kept, later flushes never clean it.
        toy->operationDepth = 0;
        toy->failDirtyMark = false;
        toy->flush();
        EXPECT_EQ(toy->dirtyCalls, c.calls);
    }
}

// A file's own operationDepth counts like the driver's: a flush during its change keeps the mark.
// The depth is reset before closing so the close runs normally.
TEST(DriverDirtyMark, AFileFlushedInTheMiddleOfItsChangeKeepsTheMark)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    toy->addFile("f", "data");
    IO_File* file = toy->openFile("f", kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    static_cast<Fichier_Driver*>(file)->operationDepth = 1;
    EXPECT_TRUE(toy->flush());
    EXPECT_TRUE(toy->keepDirty);
    static_cast<Fichier_Driver*>(file)->operationDepth = 0;
    toy->closeFile(&file);
}

// With deferWrites on, closing a changed file nulls the caller's pointer but keeps the file in the
// table. Its entry size stays 0 until the flush, and the parent directory stays with use count 0.
// Removals are refused with EPERM meanwhile. An unchanged file closes at once. The flush writes
// the data, writes the directory once, drops the directory, and sets then clears the mark, yet
// leaves deferWrites on and the file in the table.
TEST(DriverDeferWrites, KeepsChangedObjectsUntilTheFlush)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    populate(toy);
    toy->deferWrites = true;

    IO_File* file = toy->openFile("b/backup.000", kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("saved", 5), 5u);
    EXPECT_TRUE(toy->closeFile(&file));
    EXPECT_EQ(file, nullptr);
    // Still open, its entry not written yet.
    EXPECT_EQ(toy->openFiles.getSize(), 1u);
    EXPECT_EQ(toy->node(toy->nodeOf("b/backup.000"))->size, 0u);
    // Its directory has a pending write and no user: kept with count 0.
    ASSERT_EQ(toy->openDirectories.getSize(), 1u);
    EXPECT_EQ(toy->openDirectories[0].identifier, toy->nodeOf("b"));
    EXPECT_EQ(toy->openDirectories[0].useCount, 0);
    EXPECT_TRUE(toy->hasOpenObjects());

    EXPECT_FALSE(toy->removeFile("f"));
    EXPECT_EQ(toy->errorCode, EPERM);
    EXPECT_FALSE(toy->removeDirectory("e"));
    EXPECT_EQ(toy->errorCode, EPERM);
    EXPECT_NE(toy->nodeOf("f"), 0u);

    // A file without changes closes at once.
    IO_File* reader = toy->openFile("f", kOpenRead, nullptr, nullptr);
    toy->closeFile(&reader);
    EXPECT_EQ(toy->openFiles.getSize(), 1u);

    EXPECT_TRUE(toy->flush());
    EXPECT_TRUE(toy->deferWrites);
    EXPECT_EQ(toy->content("b/backup.000"), "saved");
    EXPECT_EQ(toy->directoryWrites, 1u);
    EXPECT_EQ(toy->openDirectories.getSize(), 0u);
    EXPECT_EQ(toy->dirtyCalls, (std::vector<bool>{ true, false }));
    // The file stays in the table until the driver goes.
    EXPECT_EQ(toy->openFiles.getSize(), 1u);
}

// A directory held by a caller survives the flush with use count 1, even though its pending write
// is done. Turning deferWrites off before the close lets it go at once.
TEST(DriverDeferWrites, AFlushKeepsDirectoriesThatAreStillUsed)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    populate(toy);
    toy->deferWrites = true;
    IO_Dir* held = toy->openDirectory("b");
    EXPECT_TRUE(toy->makeDirectory("b/n", nullptr));
    EXPECT_TRUE(toy->flush());
    ASSERT_EQ(toy->openDirectories.getSize(), 1u);
    EXPECT_EQ(toy->openDirectories[0].useCount, 1);
    EXPECT_EQ(toy->directoryWrites, 1u);
    toy->deferWrites = false;
    EXPECT_TRUE(toy->closeDirectory(&held));
    EXPECT_FALSE(toy->hasOpenObjects());
}
