// Host directories: walks that give every entry with its type and an
// escaped name, and lookups that never leave the directory.
#include "linux/IO_DirStd.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IoCodes.h"
#include "StandardDriverFixture.h"

namespace {

// Keeps the fields of each entry apart from its name, copied before the entry is deleted, so the
// map still holds them after the walk.
struct Seen
{
    int type;
    uint64_t size;
    int longName;
    uint32_t mode;
};

}  // namespace

class DirectoryTest : public StandardDriverTest
{
protected:
    // Every entry of the walk by name; fails the test on a walk error.
    std::map<std::string, Seen> walk(const std::string& directoryPath)
    {
        std::map<std::string, Seen> seen;
        IO_Dir* directory = driver->openDirectory(directoryPath.c_str());
        // EXPECT is used instead of ASSERT because the helper returns a value; on failure it
        // returns an empty map.
        EXPECT_NE(directory, nullptr);
        if (directory == nullptr)
            return seen;
        IO_DirIterator* iterator = directory->openIterator();
        // next() returns null both at the end and on an error, so errorCode is checked after the
        // loop to tell the two apart. Each entry belongs to the caller and is deleted here.
        while (IO_DirEntry* entry = iterator->next()) {
            // A name that comes up twice in one walk fails the test.
            EXPECT_EQ(seen.count(entry->name), 0u) << entry->name;
            seen[entry->name] = { entry->type, entry->size, entry->longName,
                                  entry->rights.unixMode };
            delete entry;
        }
        EXPECT_EQ(driver->errorCode, 0);
        delete iterator;
        EXPECT_TRUE(driver->closeDirectory(&directory));
        return seen;
    }
};

TEST_F(DirectoryTest, WalkGivesEveryEntryDotsIncluded)
{
    makeHostFile("README.TXT", "12345");
    ASSERT_EQ(chmod(path("README.TXT").c_str(), 0640), 0);
    makeHostFile("a long name.text", "");
    // Each of ':', '\\', tab and '*' must come back as <hex of its byte>, as the table shows:
    // <3a>, <5c>, <09> and <2a>.
    makeHostFile("a:b\\c\td*", "x");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    // The link's expected size is 10, the length of its target "README.TXT".
    ASSERT_EQ(symlink("README.TXT", path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);

    std::map<std::string, Seen> seen = walk(base);
    static const struct { const char* name; int type; uint64_t size; int longName; } cases[] = {
        { ".", IO_DirEntry::kFileDirectory, 0, 0 },
        { "..", IO_DirEntry::kFileDirectory, 0, 0 },
        { "README.TXT", IO_DirEntry::kFileRegular, 5, 0 },
        { "a long name.text", IO_DirEntry::kFileRegular, 0, 1 },
        { "a<3a>b<5c>c<09>d<2a>", IO_DirEntry::kFileRegular, 1, 1 },
        { "sub", IO_DirEntry::kFileDirectory, 0, 0 },
        { "link", IO_DirEntry::kFileSymLink, 10, 0 },
        { "fifo", IO_DirEntry::kFileFifo, 0, 0 },
    };
    // The exact count catches an entry that was lost or added, the dot entries included.
    EXPECT_EQ(seen.size(), sizeof(cases) / sizeof(cases[0]));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(seen.count(c.name), 1u);
        const Seen& entry = seen[c.name];
        EXPECT_EQ(entry.type, c.type);
        // Directory sizes depend on the host filesystem, so they are not compared.
        if (c.type != IO_DirEntry::kFileDirectory) {
            EXPECT_EQ(entry.size, c.size);
        }
        EXPECT_EQ(entry.longName, c.longName);
    }
    EXPECT_EQ(seen["README.TXT"].mode, 0640u);
    EXPECT_EQ(seen["sub"].mode, 0700u);
}

TEST_F(DirectoryTest, FindEntryLooksOnlyInsideTheDirectory)
{
    ASSERT_EQ(mkdir(path("d").c_str(), 0755), 0);
    makeHostFile("d/a:b", "abc");
    makeHostFile("outside", "o");
    ASSERT_EQ(symlink("../outside", path("d/up").c_str()), 0);

    IO_Dir* directory = driver->openDirectory(path("d").c_str());
    ASSERT_NE(directory, nullptr);
    // A raw ':' is brought to the <3a> escape. A slash is invalid in a name whether raw or escaped
    // as <2f>, so "../outside" cannot reach the parent. "<0100>" fails with kIoUnicodeName and the
    // empty name with kIoInvalidNameLength.
    static const struct { const char* name; const char* found; int type; int error; } cases[] = {
        { "a<3a>b", "a<3a>b", IO_DirEntry::kFileRegular, 0 },
        { "a:b", "a<3a>b", IO_DirEntry::kFileRegular, 0 },     // brought to the canonical escaping
        { "up", "up", IO_DirEntry::kFileSymLink, 0 },          // the link itself
        { "..", "..", IO_DirEntry::kFileDirectory, 0 },
        { "../outside", nullptr, 0, kIoInvalidName },          // '/' is a character of the name
        { "d<2f>a", nullptr, 0, kIoInvalidName },
        { "missing", nullptr, 0, ENOENT },
        { "<0100>", nullptr, 0, kIoUnicodeName },
        { "", nullptr, 0, kIoInvalidNameLength },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IO_DirEntry* entry = directory->findEntry(c.name);
        // errorCode is checked on success as well, where it must be 0.
        EXPECT_EQ(driver->errorCode, c.error);
        if (c.found == nullptr) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, c.found);
        EXPECT_EQ((int)entry->type, c.type);
        delete entry;
    }
    // writeBack on a directory that was only looked up is expected to succeed.
    EXPECT_TRUE(directory->writeBack());
    EXPECT_TRUE(driver->closeDirectory(&directory));
}

TEST_F(DirectoryTest, OpeningRefusesWhatIsNoDirectory)
{
    makeHostFile("f", "x");
    ASSERT_EQ(mkdir(path("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", path("link").c_str()), 0);
    // A link to a real directory is refused with ENOTDIR, so opening a directory does not follow
    // the link; an escaped slash is an invalid name.
    static const struct { const char* name; int error; } cases[] = {
        { "f", ENOTDIR },
        { "link", ENOTDIR },
        { "missing", ENOENT },
        { "real<2f>", kIoInvalidName },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(driver->openDirectory(path(c.name).c_str()), nullptr);
        EXPECT_EQ(driver->errorCode, c.error);
    }
}

TEST_F(DirectoryTest, AWalkOfAVanishedDirectoryEndsWithItsError)
{
    ASSERT_EQ(mkdir(path("gone").c_str(), 0755), 0);
    IO_Dir* directory = driver->openDirectory(path("gone").c_str());
    ASSERT_NE(directory, nullptr);
    // The directory is removed after the open but before the walk starts.
    ASSERT_EQ(rmdir(path("gone").c_str()), 0);
    IO_DirIterator* iterator = directory->openIterator();
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(driver->errorCode, ENOENT);
    // The iterator stays at its error, so a second next() gives null and ENOENT again.
    EXPECT_EQ(iterator->next(), nullptr);   // and again
    EXPECT_EQ(driver->errorCode, ENOENT);
    delete iterator;
    driver->closeDirectory(&directory);
}

TEST_F(DirectoryTest, RootWalkJoinsNamesWithOneSlash)
{
    // Passes only on a host whose root has tmp, proc and usr; usr must also be typed as a
    // directory.
    std::map<std::string, Seen> seen = walk("/");
    EXPECT_EQ(seen.count("."), 1u);
    EXPECT_EQ(seen.count("tmp") + seen.count("proc") + seen.count("usr"), 3u);
    EXPECT_EQ(seen["usr"].type, IO_DirEntry::kFileDirectory);
}
