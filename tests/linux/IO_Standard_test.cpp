// The host driver on a scratch directory: open modes on every kind of
// entry, escaped names, trailing '/', the open-file list, rights, the
// current directory and the volume queries.
#include "imaging/io/IO_Standard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "foundation/StringArray.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_DriverCreateParam.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "linux/StandardHostPaths.h"
#include "StandardDriverFixture.h"
#include "support/ChildProcess.h"
#include "support/HostTablesGuard.h"

namespace {

// Kinds of entry a case puts at "f" before opening it. The values index kEntryNames, so both lists
// must keep the same order.
enum EntryKind { kMissing, kRegular, kDirectory, kLinkToFile, kDanglingLink };

// Trace labels for EntryKind, one per value and in the same order.
const char* const kEntryNames[] = { "missing", "regular", "directory", "link to a file",
                                    "dangling link" };

}  // namespace

// Opens "f" with each mode on each kind of entry and checks the error, the size and position after
// opening, and that a refusal leaves the host untouched.
TEST_F(StandardDriverTest, EachOpenModeOnEachKindOfEntry)
{
    // Each row gives the expected error code and, on success, the size and position just after the
    // open. For example, with the regular file "hello", append gives size 5 at position 5, while
    // empty and create truncate it to 0. A raw mode of 5 is refused with EINVAL and the 5 bytes
    // stay. Directories and links of any kind get kIoNotSameType, even for create on a dangling
    // link.
    static const struct { EntryKind kind; unsigned mode; int error; uint64_t size; uint64_t position; } cases[] = {
        { kMissing, kOpenRead, ENOENT, 0, 0 },
        { kMissing, kOpenRewrite, ENOENT, 0, 0 },
        { kMissing, kOpenAppend, ENOENT, 0, 0 },
        { kMissing, kOpenEmpty, ENOENT, 0, 0 },
        { kMissing, kOpenCreate, 0, 0, 0 },
        { kRegular, kOpenRead, 0, 5, 0 },
        { kRegular, kOpenRewrite, 0, 5, 0 },
        { kRegular, kOpenAppend, 0, 5, 5 },
        { kRegular, kOpenEmpty, 0, 0, 0 },
        { kRegular, kOpenCreate, 0, 0, 0 },
        { kRegular, 5, EINVAL, 5, 0 },
        { kDirectory, kOpenRead, kIoNotSameType, 0, 0 },
        { kDirectory, kOpenCreate, kIoNotSameType, 0, 0 },
        { kLinkToFile, kOpenRead, kIoNotSameType, 0, 0 },
        { kLinkToFile, kOpenRewrite, kIoNotSameType, 0, 0 },
        { kLinkToFile, kOpenAppend, kIoNotSameType, 0, 0 },
        { kLinkToFile, kOpenEmpty, kIoNotSameType, 0, 0 },
        { kLinkToFile, kOpenCreate, kIoNotSameType, 0, 0 },
        { kDanglingLink, kOpenCreate, kIoNotSameType, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kEntryNames[c.kind]);
        SCOPED_TRACE(c.mode);
        // Each case gets its own directory, so an "f" made by an earlier case never leaks into the
        // next one.
        ScratchDirectory place;
        // base is what path() joins names to, so it must point at this case's directory before any
        // entry is made.
        base = place.path();
        switch (c.kind) {
        case kMissing:
            break;
        case kRegular:
            makeHostFile("f", "hello");
            break;
        case kDirectory:
            ASSERT_EQ(mkdir(path("f").c_str(), 0755), 0);
            break;
        case kLinkToFile:
            makeHostFile("target", "hello");
            ASSERT_EQ(symlink("target", path("f").c_str()), 0);
            break;
        case kDanglingLink:
            ASSERT_EQ(symlink("target", path("f").c_str()), 0);
            break;
        }
        file = driver->openFile(path("f").c_str(), c.mode, nullptr, nullptr);
        EXPECT_EQ(driver->errorCode, c.error);
        if (c.error != 0) {
            EXPECT_EQ(file, nullptr);
            // Nothing was made or emptied behind a refusal.
            if (c.kind == kMissing) {
                // A refused mode on a missing name must not create it.
                EXPECT_FALSE(exists("f"));
            }
            if (c.kind == kRegular) {
                EXPECT_EQ(readHostFile("f"), "hello");
            }
            if (c.kind == kLinkToFile) {
                EXPECT_EQ(readHostFile("target"), "hello");
            }
            if (c.kind == kDanglingLink) {
                // Creating through a dangling link must not make its target.
                EXPECT_FALSE(exists("target"));
            }
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getSize(), c.size);
        EXPECT_EQ(file->getPosition(), c.position);
        EXPECT_TRUE(driver->closeFile(&file));
        // The host's size after closing must match the size the driver reported at open.
        EXPECT_EQ(readHostFile("f").size(), c.size);
        if (c.kind == kMissing) {
            // A file made by create gets mode 0600. The mask drops the file-type bits before
            // comparing.
            EXPECT_EQ(hostMode("f") & 07777, 0600u);
        }
    }
}

// Any stream name is refused with kIoNoSuchStream, even an empty one. Only nullptr opens the plain
// file.
TEST_F(StandardDriverTest, NamedStreamsAreRefused)
{
    makeHostFile("f", "x");
    EXPECT_EQ(driver->openFile(path("f").c_str(), kOpenRead, "", nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoNoSuchStream);
    EXPECT_EQ(driver->openFile(path("f").c_str(), kOpenRead, "data", nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoNoSuchStream);
}

TEST_F(StandardDriverTest, EscapedNamesAreDecodedOrRefused)
{
    makeHostFile("A", "upper");
    ASSERT_EQ(mkdir(path("d").c_str(), 0755), 0);
    makeHostFile("d/inner", "inside");
    // Of the last two rows, the 4097-character absolute name is refused by the driver's own length
    // check. The 4096-character relative one passes decoding and fails at the host, so the
    // driver's limit lies between those two lengths.
    static const struct { std::string name; int error; } cases[] = {
        { path("<41>"), 0 },                        // 'A'
        { path("d<2f>inner"), kIoInvalidName },     // an escaped '/' never separates
        { path("d<2F>inner"), ENOENT },             // not an escape: taken literally
        { path("A<00>.txt"), kIoInvalidName },      // would open "A"
        { path("<0041>"), 0 },                      // four digits, fits a byte
        { path("<0100>"), kIoUnicodeName },
        { "", kIoInvalidNameLength },
        { "<00>", kIoInvalidName },
        { "/" + std::string(4096, 'a'), kIoInvalidNameLength },
        { std::string(4096, 'a'), ENAMETOOLONG },   // decodes, the host refuses it
    };
    for (const auto& c : cases) {
        // Long names are cut to 80 characters so the trace stays readable.
        SCOPED_TRACE(c.name.size() > 80 ? c.name.substr(0, 80) + "..." : c.name);
        file = driver->openFile(c.name.c_str(), kOpenRead, nullptr, nullptr);
        EXPECT_EQ(driver->errorCode, c.error);
        // A file comes back exactly when the error code is 0.
        EXPECT_EQ(file != nullptr, c.error == 0);
        if (file != nullptr) {
            char buffer[8] = {};
            // Both successful rows decode to "A", whose content is "upper".
            EXPECT_EQ(file->read(buffer, 5), 5u);
            EXPECT_STREQ(buffer, "upper");
            driver->closeFile(&file);
        }
        // Every path operation decodes the same way.
        IO_DirEntry::T_FileType type;
        // getFileType succeeds or fails exactly like openFile and leaves the same code.
        EXPECT_EQ(driver->getFileType(c.name.c_str(), &type), c.error == 0);
        EXPECT_EQ(driver->errorCode, c.error);
        // Removal is tried only where decoding refuses the name. The successful rows decode to "A"
        // and would delete it.
        if (c.error == kIoInvalidName || c.error == kIoUnicodeName) {
            EXPECT_FALSE(driver->removeFile(c.name.c_str()));
            EXPECT_EQ(driver->errorCode, c.error);
        }
    }
    // After every refusal above, neither host file was removed or changed.
    EXPECT_EQ(readHostFile("d/inner"), "inside");
    EXPECT_EQ(readHostFile("A"), "upper");
    // A null name is treated like an empty one.
    EXPECT_FALSE(driver->removeFile(nullptr));
    EXPECT_EQ(driver->errorCode, kIoInvalidNameLength);
}

TEST_F(StandardDriverTest, DecodePathStoresTheCode)
{
    // In the last row "<3c>" decodes to '<', and the unterminated "<3e" is copied literally.
    // "<0101>" holds a value above a byte, so it gets kIoUnicodeName.
    static const struct { const char* name; bool ok; const char* decoded; int error; } cases[] = {
        { "a<09>b/c", true, "a\tb/c", 0 },
        { "<2f>", false, "", kIoInvalidName },
        { "<0101>x", false, "", kIoUnicodeName },
        { "", false, "", kIoInvalidNameLength },
        { "<3c>x<3e", true, "<x<3e", 0 },   // a broken escape stays literal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[32];
        // Cleared first, so the check below sees only what this call stored.
        driver->errorCode = 0;
        EXPECT_EQ(decodeHostPath(driver, c.name, buffer), c.ok);
        EXPECT_EQ(driver->errorCode, c.error);
        if (c.ok) {
            EXPECT_STREQ(buffer, c.decoded);
        }
    }
}

TEST_F(StandardDriverTest, TrailingSeparators)
{
    makeHostFile("f", "x");
    ASSERT_EQ(mkdir(path("d").c_str(), 0755), 0);

    // A regular file named with a trailing '/' is refused with EINVAL and not removed.
    EXPECT_FALSE(driver->removeFile(path("f/").c_str()));
    EXPECT_EQ(driver->errorCode, EINVAL);
    EXPECT_TRUE(exists("f"));

    IO_DirEntry::T_FileType type = IO_DirEntry::kFileOther;
    EXPECT_TRUE(driver->getFileType(path("d/").c_str(), &type));
    EXPECT_EQ(type, IO_DirEntry::kFileDirectory);
    type = IO_DirEntry::kFileOther;
    // Doubled trailing separators on a file give ENOTDIR. The type output is still written, as the
    // next check shows.
    EXPECT_FALSE(driver->getFileType(path("f//").c_str(), &type));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_EQ(type, IO_DirEntry::kFileRegular);   // stored all the same

    EXPECT_FALSE(driver->checkAccess(path("f/").c_str(), kAccessExists));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_TRUE(driver->checkAccess(path("d/").c_str(), kAccessExists));
    // Flags combine: this asks for a directory that is also writable.
    EXPECT_TRUE(driver->checkAccess(path("d").c_str(), kAccessDirectory | kAccessWrite));
    EXPECT_FALSE(driver->checkAccess(path("f").c_str(), kAccessDirectory));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_FALSE(driver->checkAccess(path("none/").c_str(), kAccessExists));
    EXPECT_EQ(driver->errorCode, ENOENT);

    // Without a rights record the new directory gets mode 0700. hostMode keeps the type bits,
    // hence S_IFDIR in the comparison.
    EXPECT_TRUE(driver->makeDirectory(path("new/").c_str(), nullptr));
    EXPECT_EQ(hostMode("new"), (mode_t)(S_IFDIR | 0700));
    EXPECT_TRUE(driver->removeDirectory(path("new//").c_str()));
    EXPECT_FALSE(exists("new"));

    IO_Dir* directory = driver->openDirectory(path("d/").c_str());
    EXPECT_NE(directory, nullptr);
    driver->closeDirectory(&directory);
    EXPECT_EQ(driver->openDirectory(path("f/").c_str()), nullptr);
    EXPECT_EQ(driver->errorCode, ENOTDIR);
}

// stripTrailingSeparators cuts in place and reports whether it cut anything. It never removes the
// first character, so "/" stays the root, and "//" and "///" both become "/" with a cut.
TEST_F(StandardDriverTest, StripTrailingSeparatorsKeepsTheFirstCharacter)
{
    static const struct { const char* path; const char* result; bool cut; } cases[] = {
        { "/", "/", false },
        { "//", "/", true },
        { "///", "/", true },
        { "a//", "a", true },
        { "/a/b/", "/a/b", true },
        { "a", "a", false },
        { "/a", "/a", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // 16 bytes hold the longest case, "/a/b/" plus its terminator.
        char buffer[16];
        strcpy(buffer, c.path);
        EXPECT_EQ(stripTrailingSeparators(driver, buffer), c.cut);
        EXPECT_STREQ(buffer, c.result);
    }
}

// Files opened by absolute name go into openFiles and block a second open of the same name.
// Relative opens are neither recorded nor checked.
TEST_F(StandardDriverTest, AbsoluteNamesOpenOnceRelativeOnesAgain)
{
    makeHostFile("f", "x");
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(driver->openFiles.getSize(), 1u);

    // The same file under another escaping of the same name.
    EXPECT_EQ(driver->openFile(path("<66>").c_str(), kOpenRewrite, nullptr, nullptr), nullptr);
    // "<66>" decodes to "f", so the list is matched after decoding, and even a read-only reopen is
    // refused.
    EXPECT_EQ(driver->errorCode, kIoAlreadyOpen);
    EXPECT_EQ(driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoAlreadyOpen);

    // From base, the relative "f" names the same host file that is already open.
    ASSERT_EQ(chdir(base.c_str()), 0);
    IO_File* first = driver->openFile("f", kOpenRead, nullptr, nullptr);
    IO_File* second = driver->openFile("f", kOpenRead, nullptr, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    // Both relative opens succeed, yet the list still holds only the absolute entry.
    EXPECT_EQ(driver->openFiles.getSize(), 1u);
    EXPECT_TRUE(driver->closeFile(&first));
    EXPECT_TRUE(driver->closeFile(&second));

    EXPECT_TRUE(driver->closeFile(&file));
    // Closing removes the entry, so the absolute name can be opened again.
    EXPECT_EQ(driver->openFiles.getSize(), 0u);
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    EXPECT_NE(file, nullptr);
}

TEST_F(StandardDriverTest, RemovalsAndDirectoryChanges)
{
    makeHostFile("f", "x");
    ASSERT_EQ(mkdir(path("d").c_str(), 0755), 0);
    makeHostFile("d/inner", "y");

    // A directory still holding "inner" is refused with ENOTEMPTY.
    EXPECT_FALSE(driver->removeDirectory(path("d").c_str()));
    EXPECT_EQ(driver->errorCode, ENOTEMPTY);
    EXPECT_FALSE(driver->removeFile(path("missing").c_str()));
    EXPECT_EQ(driver->errorCode, ENOENT);
    EXPECT_TRUE(driver->removeFile(path("d/inner").c_str()));
    // A success clears the ENOENT left by the failed removal just before.
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_TRUE(driver->removeDirectory(path("d").c_str()));
    EXPECT_FALSE(exists("d"));

    EXPECT_FALSE(driver->changeDirectory(path("f").c_str()));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    ASSERT_EQ(mkdir(path("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", path("link").c_str()), 0);
    EXPECT_FALSE(driver->changeDirectory(path("link").c_str()));   // never through a link
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    // A trailing '/' is accepted, and the reported current directory comes back without it.
    EXPECT_TRUE(driver->changeDirectory(path("real/").c_str()));
    EXPECT_EQ(takeText(driver->getCurrentDirectory()), path("real"));
}

// Escaping applies to the reported current directory: the tab becomes "<09>", while ':' is kept as
// is.
TEST_F(StandardDriverTest, CurrentDirectoryIsEscaped)
{
    ASSERT_EQ(mkdir(path("tab\there").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("tab\there/a:b").c_str(), 0755), 0);
    ASSERT_EQ(chdir(path("tab\there/a:b").c_str()), 0);
    EXPECT_EQ(takeText(driver->getCurrentDirectory()), path("tab<09>here/a:b"));
}

// Once the process's directory has been removed, the driver reports "/".
TEST_F(StandardDriverTest, CurrentDirectoryOfARemovedDirectoryIsTheRoot)
{
    ASSERT_EQ(mkdir(path("gone").c_str(), 0755), 0);
    ASSERT_EQ(chdir(path("gone").c_str()), 0);
    ASSERT_EQ(rmdir(path("gone").c_str()), 0);
    EXPECT_EQ(takeText(driver->getCurrentDirectory()), "/");
}

TEST_F(StandardDriverTest, RightsFollowTheRecordAndSpareLinkTargets)
{
    makeHostFile("f", "x");
    ASSERT_EQ(chmod(path("f").c_str(), 0644), 0);
    ASSERT_EQ(symlink("f", path("link").c_str()), 0);

    IO_FileRights rights;
    // Owner and group are the process's own, so only the mode changes.
    rights.initUnix(0640, 0, getuid(), getgid(), 0);
    EXPECT_TRUE(driver->setRights(path("f").c_str(), &rights));
    EXPECT_EQ(hostMode("f") & 07777, 0640u);

    rights.initUnix(0600, 0, getuid(), getgid(), 0);
    EXPECT_TRUE(driver->setRights(path("link").c_str(), &rights));
    EXPECT_EQ(hostMode("f") & 07777, 0640u);   // the link's target is left alone

    // A record made from DOS attributes: read-only clears the write bits.
    rights.initDos(true, false, false, false);
    EXPECT_TRUE(driver->setRights(path("f").c_str(), &rights));
    // The DOS record clears the write bits of the current mode: 0640 becomes 0440.
    EXPECT_EQ(hostMode("f") & 07777, 0440u);

    // getRights returns a record the caller deletes.
    IO_FileRights* read = driver->getRights(path("f").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->unixMode, 0440u);
    EXPECT_EQ(read->owner, (uint32_t)getuid());
    EXPECT_EQ(read->group, (uint32_t)getgid());
    EXPECT_EQ(read->unixValuesPresent, 1);
    delete read;

    // A missing name gives ENOENT for reading and for setting rights alike.
    EXPECT_EQ(driver->getRights(path("missing").c_str()), nullptr);
    EXPECT_EQ(driver->errorCode, ENOENT);
    EXPECT_FALSE(driver->setRights(path("missing").c_str(), &rights));
    EXPECT_EQ(driver->errorCode, ENOENT);
}

TEST_F(StandardDriverTest, OwnersChangeWhenTheHostAllows)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    makeHostFile("f", "x");
    IO_FileRights rights;
    // Owner and group values no test user is assumed to have, set by root.
    rights.initUnix(0600, 0, 4321, 8765, 0);
    EXPECT_TRUE(driver->setRights(path("f").c_str(), &rights));
    struct stat status;
    ASSERT_EQ(lstat(path("f").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
}

// A process that may not give files away keeps them its own: the mode is
// still set without an error, and a file it may not change still fails.
TEST_F(StandardDriverTest, OwnersStayWithAProcessThatMayNotGiveFilesAway)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "dropping to another user needs root";
    const uid_t kNobody = 65534;
    // Opened to everyone so the child can create "own" after dropping its ids.
    ASSERT_EQ(chmod(base.c_str(), 0777), 0);
    // Made before the drop, so the child does not own this file.
    makeHostFile("root", "x");
    // The ids are dropped in a child so this process keeps root. The child reports through its
    // output and exit status.
    ChildResult r = runInChild([&] {
        // The group goes first, because after setuid the process could no longer change it. Exit 2
        // marks a failed drop.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        makeHostFile("own", "x");
        IO_FileRights rights;
        // The record asks for owner 0:0, which the child cannot give its files.
        rights.initUnix(04750, 0, 0, 0, 0);
        bool own = driver->setRights(path("own").c_str(), &rights);
        struct stat status;
        lstat(path("own").c_str(), &status);
        printf("own %d %o %u:%u\n", (int)own, (unsigned)(status.st_mode & 07777),
               (unsigned)status.st_uid, (unsigned)status.st_gid);
        bool theirs = driver->setRights(path("root").c_str(), &rights);
        printf("root %d %d\n", (int)theirs, driver->errorCode);
    });
    ASSERT_TRUE(r.exitedWith(0)) << describe(r);
    // The child's own file takes mode 4750 and keeps owner 65534. The root file fails with EPERM.
    EXPECT_EQ(r.out, "own 1 4750 65534:65534\nroot 0 " + std::to_string(EPERM) + "\n");
    // The failed change left root's file at its original 0644.
    EXPECT_EQ(hostMode("root") & 07777, 0644u);
}

TEST(StandardDriverKinds, FilesystemKindFromStatfs)
{
    // For the type used by the first eight rows, the kind follows the block count. From the rows:
    // 0 gives host, 1 to 4084 FAT12, 4085 to 65524 FAT16, 65525 to 268435444 FAT32, and 268435445
    // or more host again. Each bound is tested from both sides.
    static const struct { uint64_t type; uint64_t blocks; int kind; } cases[] = {
        { 0x4D44, 0, kDriverHost },
        { 0x4D44, 1, kDriverFat12 },
        { 0x4D44, 4084, kDriverFat12 },
        { 0x4D44, 4085, kDriverFat16 },
        { 0x4D44, 65524, kDriverFat16 },
        { 0x4D44, 65525, kDriverFat32 },
        { 0x4D44, 268435444, kDriverFat32 },
        { 0x4D44, 268435445, kDriverHost },
        { 0x5346544E, 12, kDriverNtfs },
        { 0xEF53, 12, kDriverExt2 },
        { 0x9660, 12, kDriverHost },
        { 0x58465342, 12, kDriverHost },   // xfs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.blocks);
        EXPECT_EQ(hostFilesystemKind(c.type, c.blocks), c.kind);
    }
}

TEST_F(StandardDriverTest, VolumeQueries)
{
    EXPECT_EQ(driver->getCapabilities(), 63u);
    EXPECT_STREQ(driver->getLineSeparator(), "\n");
    EXPECT_FALSE(driver->usesDosAttributes());
    EXPECT_TRUE(driver->isAbsolutePath("/x"));
    EXPECT_FALSE(driver->isAbsolutePath("x/"));
    // A null name counts as not absolute.
    EXPECT_FALSE(driver->isAbsolutePath(nullptr));

    EXPECT_GT(driver->getTotalSize(base.c_str()), 0u);
    // The free size can never exceed the total.
    EXPECT_GE(driver->getTotalSize(base.c_str()), driver->getFreeSize(base.c_str()));
    EXPECT_GT(driver->getBlockSize(base.c_str()), 0u);
    EXPECT_EQ(driver->errorCode, 0);
    // A missing path yields 0 with ENOENT.
    EXPECT_EQ(driver->getTotalSize(path("missing/x").c_str()), 0u);
    EXPECT_EQ(driver->errorCode, ENOENT);
    // An undecodable name is refused before the host is asked.
    EXPECT_EQ(driver->getBlockSize(path("<2f>").c_str()), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidName);

    // A missing path is no filesystem of ours, and no error either.
    EXPECT_EQ(driver->getFilesystemType(path("missing/x").c_str()), kDriverHost);
    EXPECT_EQ(driver->errorCode, 0);

    // Volume names are not supported and give ENOSYS.
    EXPECT_EQ(driver->getVolumeName(base.c_str()), nullptr);
    EXPECT_EQ(driver->errorCode, ENOSYS);
    // errno is dirtied first, so the checks show clearError resets errno as well as errorCode.
    errno = EBADF;
    driver->clearError();
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_EQ(errno, 0);
    EXPECT_TRUE(driver->flush());
}

TEST_F(StandardDriverTest, CanonicalPathResolvesLinks)
{
    ASSERT_EQ(mkdir(path("real dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real dir", path("link").c_str()), 0);
    // The link resolves to its target, and the space in the name stays as it is.
    EXPECT_EQ(takeText(canonicalHostPath(driver, path("link").c_str())),
              path("real dir"));
    // The escape decodes to "link", and the trailing "." resolves away.
    EXPECT_EQ(takeText(canonicalHostPath(driver, path("l<69>nk/.").c_str())),
              path("real dir"));
    // A name that cannot be decoded comes back as it is.
    EXPECT_EQ(takeText(canonicalHostPath(driver, "/a<2f>b")), "/a<2f>b");
}

TEST_F(StandardDriverTest, MountDirectoriesComeEscaped)
{
    StringArray directories;
    directories.add("stale");
    // The call fills the array it is given and returns a reference to it.
    EXPECT_EQ(&listEscapedMountDirectories(directories), &directories);
    ASSERT_GT(directories.getSize(), 0u);
    // "stale" is gone, so earlier contents are replaced. find returns getSize() when nothing
    // matches.
    EXPECT_EQ(directories.find("stale", 0), directories.getSize());
    for (size_t i = 0; i < directories.getSize(); ++i) {
        SCOPED_TRACE(directories[i]);
        EXPECT_EQ(directories[i][0], '/');
        // Each entry is absolute, and no raw tab or newline survives escaping.
        EXPECT_EQ(strpbrk(directories[i], "\t\n"), nullptr);
    }
}

TEST(StandardDriverCreator, RefusesCreationParameters)
{
    IO_DriverCreateParam param;
    bool failed = false;
    // Any creation-parameter record is refused, and failed is set.
    EXPECT_EQ(createStandardDriver(nullptr, &failed, &param), nullptr);
    EXPECT_TRUE(failed);

    failed = false;
    IO_Driver* driver = createStandardDriver(nullptr, &failed, nullptr);
    ASSERT_NE(driver, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(driver->kind, kDriverHost);
    EXPECT_TRUE(driver->longNames);
    // The only reference is dropped, so release reports true.
    EXPECT_TRUE(driver->release());
}

TEST(StandardDriverCreator, IsTheManagersHostDriverOnceRegistered)
{
    // Registration must come before the manager is asked for its host driver.
    registerStandardDriver();
    IO_Driver* first = DriverManager::getHostDriver();
    ASSERT_NE(dynamic_cast<IO_Standard*>(first), nullptr);
    IO_Driver* second = DriverManager::getHostDriver();
    EXPECT_EQ(second, first);   // one host driver per run
    // Both calls returned the same object: the first release leaves a holder and returns false,
    // and the last returns true.
    EXPECT_FALSE(second->release());
    EXPECT_TRUE(first->release());
}

// The mount table is a fixture: its devices are nodes and files of a
// scratch directory, never the host's own disks.
TEST(StandardDriverMounts, DevicesAndRemovableMedia)
{
    HostTablesGuard tables;
    const std::string dir = tables.directory();
    // The mount points named in the table.
    for (const char* name : { "floppy", "disk", "plain", "none", "tab\there" })
        ASSERT_EQ(mkdir(tables.file(name).c_str(), 0755), 0);
    // Regular files posing as devices, one with a tab in its name.
    tables.write("regular", "not a device");
    tables.write("dev\tice", "not a device either");
    // Both nodes are needed or neither counts. Without them, the cases that need a node are
    // skipped below.
    bool nodes = mknod(tables.file("fd0").c_str(), S_IFBLK | 0600, makedev(2, 0)) == 0
                 // A major number no driver answers: opening it reaches nothing.
                 && mknod(tables.file("xdisk").c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0;
    // Lines follow the mtab layout of device, mount point, type and options, with a tab written as
    // the octal escape "\011". "tmpfs" names no path at all.
    tables.write("mtab", dir + "/fd0 " + dir + "/floppy vfat rw 0 0\n"
                         + dir + "/xdisk " + dir + "/disk ext4 rw 0 0\n"
                         + dir + "/regular " + dir + "/plain ext4 rw 0 0\n"
                         + dir + "/dev\\011ice " + dir + "/tab\\011here ext4 rw 0 0\n"
                         + "tmpfs " + dir + "/none tmpfs rw 0 0\n");
    IO_Standard* driver = new IO_Standard();
    // "floppy/a/b" does not exist and still maps to the mount above it. A regular file as device
    // is not found and gives ENODEV. A device that is no path yields null with no error.
    static const struct { const char* path; const char* device; bool node; bool found; bool removable; int error; } cases[] = {
        { "floppy/a/b", "fd0", true, true, true, 0 },
        { "disk", "xdisk", true, true, false, 0 },
        { "plain/x", "regular", false, false, false, ENODEV },
        { "tab<09>here", "dev<09>ice", false, false, false, ENODEV },
        { "none/x", nullptr, false, false, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.node && !nodes)
            continue;   // making device nodes needs root
        std::string path = dir + "/" + c.path;
        // A null result compares as "(null)".
        std::string device = c.device != nullptr ? dir + "/" + c.device : "(null)";
        EXPECT_EQ(takeText(hostDeviceOfPath(driver, path.c_str())), device);
        // Preset to the opposite of the expected value, so the call must write it, even when
        // nothing is found.
        bool removable = !c.removable;
        EXPECT_EQ(IO_Standard::isRemovableMedium(driver, path.c_str(), &removable), c.found);
        EXPECT_EQ(removable, c.removable);
        EXPECT_EQ(driver->errorCode, c.error);
    }
    // An undecodable path yields null with kIoInvalidName.
    EXPECT_EQ(hostDeviceOfPath(driver, "/a<2f>b"), nullptr);
    EXPECT_EQ(driver->errorCode, kIoInvalidName);

    StringArray directories;
    listEscapedMountDirectories(directories);
    // "/" comes first. The escaped tab directory and the floppy mount from the table are listed
    // too.
    EXPECT_EQ(directories.find("/", 0), 0u);
    EXPECT_LT(directories.find((dir + "/tab<09>here").c_str(), 0), directories.getSize());
    EXPECT_LT(directories.find((dir + "/floppy").c_str(), 0), directories.getSize());
    driver->release();
}
