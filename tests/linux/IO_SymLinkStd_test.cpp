// Symbolic links as small files: the target read and written, zero bytes
// refused, and the link remade on the host without ever losing it.
#include "linux/IO_SymLinkStd.h"

#include <cerrno>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IoCodes.h"
#include "StandardDriverFixture.h"

namespace {

// The target of a host link, or "(none)".
std::string linkTarget(const std::string& path)
{
    char buffer[PATH_MAX + 1];
    ssize_t got = readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    return got < 0 ? "(none)" : std::string(buffer, (size_t)got);
}

}  // namespace

TEST_F(StandardDriverTest, LinkOpenModes)
{
    static const struct { bool exists; unsigned mode; int error; const char* content; uint64_t position; } cases[] = {
        { true, kOpenRead, 0, "some/target", 0 },
        { true, kOpenRewrite, 0, "some/target", 0 },
        { true, kOpenAppend, 0, "some/target", 11 },
        { true, kOpenEmpty, 0, "", 0 },
        { true, kOpenCreate, 0, "", 0 },
        { false, kOpenRead, ENOENT, "", 0 },
        { false, kOpenEmpty, ENOENT, "", 0 },
        { false, kOpenCreate, 0, "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exists);
        SCOPED_TRACE(c.mode);
        unlink(path("l").c_str());
        if (c.exists) {
            ASSERT_EQ(symlink("some/target", path("l").c_str()), 0);
        }
        file = driver->openSymLink(path("l").c_str(), c.mode, nullptr, nullptr);
        EXPECT_EQ(driver->errorCode, c.error);
        if (c.error != 0) {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getSize(), strlen(c.content));
        EXPECT_EQ(file->getPosition(), c.position);
        ASSERT_TRUE(file->seek(0));
        char buffer[32] = {};
        EXPECT_EQ(file->read(buffer, sizeof(buffer)), strlen(c.content));
        EXPECT_STREQ(buffer, c.content);
        // Nothing changes on the host before a flush or a close.
        EXPECT_EQ(linkTarget(path("l")), c.exists ? "some/target" : "(none)");
        delete file;   // an empty target is never made, so the host keeps its link
        file = nullptr;
    }
}

TEST_F(StandardDriverTest, LinkOpenRefusals)
{
    makeHostFile("f", "x");
    EXPECT_EQ(driver->openSymLink(path("f").c_str(), kOpenRead, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoNotSameType);
    ASSERT_EQ(symlink("f", path("l").c_str()), 0);
    EXPECT_EQ(driver->openSymLink(path("l").c_str(), kOpenRead, "s", nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoNoSuchStream);
    EXPECT_EQ(driver->openSymLink(path("l<2f>").c_str(), kOpenRead, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoInvalidName);
    // Through the generic open by type.
    file = driver->open(path("l").c_str(), kOpenRead, IO_DirEntry::kFileSymLink, nullptr, nullptr);
    EXPECT_NE(file, nullptr);
}

TEST_F(StandardDriverTest, LinkWritesRemakeTheLinkOnClose)
{
    ASSERT_EQ(symlink("old", path("l").c_str()), 0);
    file = driver->openSymLink(path("l").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("/more", 5), 5u);
    ASSERT_TRUE(file->seek(0));
    EXPECT_EQ(file->writeInPlace("new", 3), 3u);
    EXPECT_EQ(file->writeInPlace("new/more!", 9), 0u);   // would pass the end
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    EXPECT_EQ(linkTarget(path("l")), "old");
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(linkTarget(path("l")), "new/more");

    // A link made from nothing in mode 4.
    file = driver->openSymLink(path("made").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(exists("made"));
    EXPECT_EQ(file->write("l", 1), 1u);
    EXPECT_TRUE(file->flush());
    EXPECT_EQ(linkTarget(path("made")), "l");
    EXPECT_TRUE(driver->closeFile(&file));

    // No temporary entry is left beside them.
    IO_Dir* directory = driver->openDirectory(base.c_str());
    ASSERT_NE(directory, nullptr);
    IO_DirIterator* walk = directory->openIterator();
    int count = 0;
    while (IO_DirEntry* entry = walk->next()) {
        ++count;
        delete entry;
    }
    delete walk;
    driver->closeDirectory(&directory);
    EXPECT_EQ(count, 4);   // ".", "..", "l", "made"
}

TEST_F(StandardDriverTest, ZeroBytesStopLinkWrites)
{
    ASSERT_EQ(symlink("abcdef", path("l").c_str()), 0);
    file = driver->openSymLink(path("l").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("xy\0z", 4), 2u);
    EXPECT_EQ(driver->errorCode, EXDEV);   // 18, "improper link"
    EXPECT_EQ(file->getSize(), 2u);
    ASSERT_TRUE(file->seek(0));
    EXPECT_EQ(file->writeInPlace("\0", 1), 0u);
    EXPECT_EQ(driver->errorCode, EXDEV);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(linkTarget(path("l")), "xy");
}

TEST_F(StandardDriverTest, AnEmptyLinkIsNeverMade)
{
    ASSERT_EQ(symlink("abc", path("l").c_str()), 0);
    file = driver->openSymLink(path("l").c_str(), kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->truncate());                     // mode 1 may not truncate
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_TRUE(driver->closeFile(&file));

    file = driver->openSymLink(path("l").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->truncate());
    EXPECT_FALSE(file->flush());
    EXPECT_EQ(driver->errorCode, EXDEV);
    EXPECT_FALSE(file->close());                        // stays open: nothing was made
    EXPECT_EQ(linkTarget(path("l")), "abc");
    EXPECT_EQ(file->write("def", 3), 3u);
    EXPECT_TRUE(file->close());
    EXPECT_EQ(linkTarget(path("l")), "def");
}

// The link is made aside and renamed over: when the host refuses the new
// target, the old link is still there.
TEST_F(StandardDriverTest, AFailedLinkRemakeKeepsTheOldLink)
{
    ASSERT_EQ(symlink("precious", path("l").c_str()), 0);
    file = driver->openSymLink(path("l").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    std::string tooLong(PATH_MAX + 10, 'x');
    EXPECT_EQ(file->write(tooLong.data(), tooLong.size()), tooLong.size());
    EXPECT_FALSE(file->flush());
    EXPECT_EQ(driver->errorCode, ENAMETOOLONG);
    EXPECT_EQ(linkTarget(path("l")), "precious");
    delete file;   // the destructor tries again, and fails the same way
    file = nullptr;
    EXPECT_EQ(linkTarget(path("l")), "precious");
}

TEST_F(StandardDriverTest, LinkTargetLimits)
{
    file = driver->openSymLink(path("l").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    IO_SymLinkStd* link = static_cast<IO_SymLinkStd*>(file);
    EXPECT_FALSE(file->seek(1));
    EXPECT_EQ(driver->errorCode, kIoSeekAfterEnd);
    // The limits of a target's length, without making 4 GiB targets: a
    // position past the last one allowed is refused outright.
    link->position = 0xfffffffeULL;
    EXPECT_EQ(file->write("a", 1), 0u);
    EXPECT_EQ(driver->errorCode, EFBIG);
    link->position = 0;
    EXPECT_EQ(file->write("target", 6), 6u);
    EXPECT_TRUE(driver->closeFile(&file));
}
