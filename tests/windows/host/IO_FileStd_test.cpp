// Windows host files: the open modes and their gates, the end-of-file
// rules, transfers across cluster boundaries and past 4 GiB, streams.
#include "windows/host/IO_FileStd.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "StandardDriverFixture.h"
#include "imaging/io/IoCodes.h"

namespace {

// Bytes that differ from their neighbours, so that a piece moved to the
// wrong place shows.
std::vector<char> pattern(size_t length, unsigned seed)
{
    // Byte i is (i*131 + seed*7 + i/251) & 0xFF, so with seed 1 bytes 0 and 1 are 7 and 138. The
    // i/251 term breaks the 256-byte period of i*131, so a piece moved by 256 bytes does not
    // match, and a different seed shifts every byte, so two calls give different data.
    std::vector<char> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (char)((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace

TEST_F(StandardDriverTest, ReadOnlyFilesReadAndSeekButNeverWrite)
{
    makeHostFile("f", "hello");
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // A file opened with kOpenRead refuses all three ways of changing it with kIoInvalidOpenMode,
    // while seek and read still work.
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->writeInPlace("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->truncate());
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_TRUE(file->seek(1));
    char buffer[8] = {};
    // Eight bytes asked for at position 1 of the five-byte file give the 4 that are left.
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 4u);
    EXPECT_EQ(driver->errorCode, 0);   // the end of the file is no error
    EXPECT_EQ(std::string(buffer, 4), "ello");
    EXPECT_EQ(file->read(buffer, 1), 0u);
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_EQ(readHostFile("f"), "hello");
}

TEST_F(StandardDriverTest, OpenModesChooseWhatHappensToTheFile)
{
    makeHostFile("append", "abc");
    makeHostFile("empty", "abc");
    makeHostFile("create", "abc");
    const struct {
        const char* name;
        unsigned mode;
        uint64_t position;
        const char* after;
    } cases[] = {
        { "append", kOpenAppend, 3, "abcd" },
        { "empty", kOpenEmpty, 0, "d" },
        { "create", kOpenCreate, 0, "d" },
        { "new", kOpenCreate, 0, "d" },
    };
    // Each mode writes one byte where it placed the file: kOpenAppend at the end, 3, and
    // kOpenEmpty and kOpenCreate at 0 after emptying it; kOpenCreate also makes the missing "new".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IO_File* opened = driver->openFile(path(c.name).c_str(), c.mode, nullptr, nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->getPosition(), c.position);
        EXPECT_EQ(opened->write("d", 1), 1u);
        EXPECT_TRUE(driver->closeFile(&opened));
        EXPECT_EQ(readHostFile(c.name), c.after);
    }
    const struct {
        unsigned mode;
        int code;
    } refusals[] = { { kOpenRead, ENOENT }, { kOpenRewrite, ENOENT }, { kOpenAppend, ENOENT },
                     { kOpenEmpty, ENOENT }, { 5, EINVAL } };
    // On a missing name every mode but kOpenCreate fails with ENOENT, and 5, which names no mode,
    // gives EINVAL.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(driver->openFile(path("missing").c_str(), r.mode, nullptr, nullptr), nullptr);
        EXPECT_EQ(driver->errorCode, r.code);
    }
    // None of the refused opens left a file behind.
    EXPECT_FALSE(exists("missing"));
}

TEST_F(StandardDriverTest, InPlaceWritesStayInsideTheFile)
{
    makeHostFile("f", "abcd");
    file = driver->openFile(path("f").c_str(), kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->seek(4));
    // Position 4 is the end of "abcd": writeInPlace only replaces bytes that exist, so even one
    // byte there is refused with kIoModifyAfterEnd.
    EXPECT_EQ(file->writeInPlace("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    ASSERT_TRUE(file->seek(2));
    // From 2, three bytes would end at 5, past the size of 4; the whole write is refused, and the
    // final "abcz" shows that none of it landed.
    EXPECT_EQ(file->writeInPlace("xyz", 3), 0u);
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    ASSERT_TRUE(file->seek(3));
    // From 3, one byte ends exactly at the size and is accepted.
    EXPECT_EQ(file->writeInPlace("z", 1), 1u);
    EXPECT_EQ(driver->errorCode, 0);
    // kOpenRewrite allows only in-place changes, so a growing write and truncation are both
    // refused.
    EXPECT_EQ(file->write("more", 4), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->truncate());
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(readHostFile("f"), "abcz");
}

TEST_F(StandardDriverTest, SeeksReachTheSizeAndNoFurther)
{
    makeHostFile("f", "0123456789");
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->seek(4));
    // A seek past the size fails with kIoSeekAfterEnd and leaves the position where it was, as the
    // read of '4' shows.
    EXPECT_FALSE(file->seek(11));
    EXPECT_EQ(driver->errorCode, kIoSeekAfterEnd);
    EXPECT_EQ(file->getPosition(), 4u);
    char c = 0;
    EXPECT_EQ(file->read(&c, 1), 1u);
    EXPECT_EQ(c, '4');
    // Seeking to exactly the size is allowed.
    EXPECT_TRUE(file->seek(10));
    EXPECT_EQ(file->getPosition(), 10u);
    EXPECT_EQ(file->getSize(), 10u);
}

// The first piece of a transfer ends on a cluster boundary; the bytes must
// land where they belong whichever way the pieces fall, also past 4 GiB.
TEST_F(StandardDriverTest, TransfersAcrossBlockBoundariesAndPastFourGiB)
{
    const uint64_t fiveGiB = 5ull << 30;
    // Starts of 100 and 4000 put the first cluster boundary at different distances (3996 and 96
    // bytes for a 4096-byte cluster); fiveGiB + 100 needs offsets wider than 32 bits.
    const uint64_t starts[] = { 100, 4000, fiveGiB + 100 };
    // A sparse file a little over 5 GiB, grown by the system itself.
    HANDLE handle = CreateFileA(path("big").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    // The end lies past every start plus the 10000 bytes written there, so each writeInPlace stays
    // inside the file.
    end.QuadPart = (LONGLONG)(fiveGiB + 20000);
    ASSERT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(handle));
    CloseHandle(handle);

    // kOpenRewrite suffices, since only writeInPlace is used and the size must not change.
    file = driver->openFile(path("big").c_str(), kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), fiveGiB + 20000);
    unsigned seed = 0;
    for (uint64_t start : starts) {
        SCOPED_TRACE(start);
        // A new seed for each start, so bytes left from an earlier start cannot pass for this
        // one's.
        std::vector<char> bytes = pattern(10000, ++seed);
        ASSERT_TRUE(file->seek(start));
        EXPECT_EQ(file->writeInPlace(bytes.data(), bytes.size()), bytes.size());
        // The position ends just past the written bytes.
        EXPECT_EQ(file->getPosition(), start + bytes.size());
        std::vector<char> back(bytes.size());
        ASSERT_TRUE(file->seek(start));
        EXPECT_EQ(file->read(back.data(), back.size()), back.size());
        EXPECT_TRUE(back == bytes);
        // What the system itself reads there.
        HANDLE reader = CreateFileA(path("big").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        // The driver still holds the file open for writing, hence FILE_SHARE_WRITE; the bytes must
        // already be visible through this second handle before the driver closes the file.
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = (LONGLONG)start;
        SetFilePointerEx(reader, at, nullptr, FILE_BEGIN);
        std::vector<char> direct(bytes.size());
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(reader, direct.data(), (DWORD)direct.size(), &got, nullptr));
        CloseHandle(reader);
        EXPECT_EQ(got, direct.size());
        EXPECT_TRUE(direct == bytes);
    }
    EXPECT_TRUE(driver->closeFile(&file));
    DeleteFileA(path("big").c_str());
}

TEST_F(StandardDriverTest, GrowingWritesTruncationAndClosing)
{
    file = driver->openFile(path("f").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    std::vector<char> bytes = pattern(70000, 3);
    // Two writes, of 5 and then 69995 bytes, grow the new file to 70000.
    EXPECT_EQ(file->write(bytes.data(), 5), 5u);
    EXPECT_EQ(file->write(bytes.data() + 5, bytes.size() - 5), bytes.size() - 5);
    EXPECT_EQ(file->getSize(), bytes.size());
    EXPECT_TRUE(file->flush());
    // After flush the host file holds all 70000 bytes while the driver's file is still open.
    EXPECT_EQ(readHostFile("f"), std::string(bytes.begin(), bytes.end()));
    // Called at position 70000, truncate still empties the whole file and puts the position back
    // at 0.
    EXPECT_TRUE(file->truncate());
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_EQ(file->getPosition(), 0u);
    EXPECT_EQ(file->write("ab", 2), 2u);
    EXPECT_TRUE(file->close());
    // Closed: everything but deleting fails.
    char c;
    // After close, read, seek and getPosition each fail with kIoInvalidOpenMode, getPosition
    // answering 0, and a second close is refused.
    EXPECT_EQ(file->read(&c, 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->seek(0));
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->getPosition(), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->close());
    // closeFile still takes the closed file, and the host keeps the "ab" written before the close.
    driver->closeFile(&file);
    EXPECT_EQ(readHostFile("f"), "ab");
}

TEST_F(StandardDriverTest, BlockSizesAreWholeSectors)
{
    const struct {
        uint32_t given;
        uint32_t kept;
    } cases[] = { { 0, 512 }, { 1000, 512 }, { 512, 512 }, { 4096, 4096 }, { 65536, 65536 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // Built on INVALID_HANDLE_VALUE only to see which block size it keeps: a nonzero multiple
        // of 512 as given, anything else as 512, so 1000 becomes 512.
        IO_FileStd sized(driver, "x", kOpenRead, INVALID_HANDLE_VALUE, 0, c.given);
        // Marked closed before it leaves scope, as it never had an open file.
        sized.closed = true;
        EXPECT_EQ(sized.blockSize, c.kept);
    }
    // A file takes the cluster size of its drive.
    makeHostFile("f", "x");
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    uint32_t cluster = driver->getBlockSize(path("f").c_str());
    // The drive's cluster size goes through the same rule.
    EXPECT_EQ(static_cast<IO_FileStd*>(file)->blockSize, cluster % 512 == 0 && cluster != 0 ? cluster : 512u);
}

// Wine keeps no named streams (it makes a file of its own), so only the
// switch itself is checked: the unnamed stream comes back placed by the
// open mode.
TEST_F(StandardDriverTest, SelectingTheUnnamedStreamPlacesItByTheOpenMode)
{
    makeHostFile("f", "abc");
    file = driver->openFile(path("f").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // A null name selects the unnamed stream; under kOpenAppend the position comes back at the
    // end, 3.
    EXPECT_TRUE(file->selectStream(nullptr));
    EXPECT_EQ(file->getPosition(), 3u);
    EXPECT_EQ(file->write("d", 1), 1u);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(readHostFile("f"), "abcd");
    file = driver->openFile(path("f").c_str(), kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // A pattern is no stream name: EINVAL, and the old handle stays in use.
    EXPECT_FALSE(file->selectStream("a*"));
    EXPECT_EQ(driver->errorCode, EINVAL);
    // The file stays usable on its old handle.
    char buffer[4] = {};
    EXPECT_EQ(file->read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST_F(StandardDriverTest, SelectingANamedStreamOpensItByTheOpenMode)
{
    makeHostFile("f", "abc");
    file = driver->openFile(path("f").c_str(), kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // Mode 1 opens only what exists: the missing stream is refused and the
    // file stays on its main stream.
    EXPECT_FALSE(file->selectStream("s"));
    // kOpenRewrite does not create, so the missing stream gives ENOENT; the size of 3 shows the
    // main stream is still selected.
    EXPECT_EQ(driver->errorCode, ENOENT);
    EXPECT_EQ(file->getSize(), 3u);
    EXPECT_TRUE(driver->closeFile(&file));

    // Mode 4 makes the stream, and empties it when selected again.
    file = driver->openFile(path("g").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // Under kOpenCreate the stream is made, empty.
    EXPECT_TRUE(file->selectStream("s"));
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_EQ(file->write("side", 4), 4u);
    EXPECT_EQ(file->getSize(), 4u);
    // Selecting it again empties it, as kOpenCreate empties an existing file, and puts the
    // position at 0.
    EXPECT_TRUE(file->selectStream("s"));
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_EQ(file->getPosition(), 0u);
}
