// Regular host files: pieces aligned on the block size, the open-mode
// gates, the end-of-file rules and the switches between reading and
// writing.
#include "linux/IO_FileStd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "imaging/io/IoCodes.h"
#include "StandardDriverFixture.h"

namespace {

// A datagram socket pair: each read takes one whole datagram, cut to the
// length asked, so the pieces of a transfer can be seen from outside.
struct DatagramPair
{
    int ends[2] = { -1, -1 };
    DatagramPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, ends), 0); }
    ~DatagramPair()
    {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
};

struct PieceCase
{
    uint64_t position;
    size_t length;
    std::vector<size_t> pieces;
};

const PieceCase kPieceCases[] = {
    { 510, 10, { 2, 8 } },
    { 512, 10, { 10 } },
    { 0, 1000, { 1000 } },
    { 500, 5, { 5 } },          // ends before the boundary: one piece
    { 1, 1023, { 511, 512 } },
    { 1023, 1, { 1 } },
};

}  // namespace

TEST(FileStdPieces, ReadsStopAtTheFirstBlockBoundary)
{
    for (const PieceCase& c : kPieceCases) {
        SCOPED_TRACE(c.position);
        SCOPED_TRACE(c.length);
        IO_Standard* driver = new IO_Standard();
        DatagramPair pair;
        // One datagram per expected piece, each longer than the piece, so
        // that a piece that is too long takes bytes of the next datagram's
        // place and the text read shows it.
        std::string expected;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            std::string datagram(c.pieces[i] + 3, (char)('a' + i));
            ASSERT_EQ(send(pair.ends[1], datagram.data(), datagram.size(), 0),
                      (ssize_t)datagram.size());
            expected += datagram.substr(0, c.pieces[i]);
        }
        ::close(pair.ends[1]);
        pair.ends[1] = -1;
        IO_FileStd* file = new IO_FileStd(driver, kOpenRead, "pair", pair.ends[0], 0, 512);
        pair.ends[0] = -1;
        file->position = c.position;
        std::string got(c.length, '\0');
        EXPECT_EQ(file->read(&got[0], c.length), c.length);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(file->position, c.position + c.length);
        EXPECT_EQ(driver->errorCode, 0);
        IO_File* held = file;
        driver->closeFile(&held);
        driver->release();
    }
}

TEST(FileStdPieces, WritesStopAtTheFirstBlockBoundary)
{
    for (const PieceCase& c : kPieceCases) {
        SCOPED_TRACE(c.position);
        SCOPED_TRACE(c.length);
        IO_Standard* driver = new IO_Standard();
        DatagramPair pair;
        IO_FileStd* file = new IO_FileStd(driver, kOpenCreate, "pair", pair.ends[1], 0, 512);
        pair.ends[1] = -1;
        file->position = c.position;
        std::string data(c.length, 'w');
        EXPECT_EQ(file->write(data.data(), data.size()), c.length);
        EXPECT_EQ(driver->errorCode, 0);
        IO_File* held = file;
        driver->closeFile(&held);
        for (size_t piece : c.pieces) {
            char buffer[2048];
            EXPECT_EQ(recv(pair.ends[0], buffer, sizeof(buffer), MSG_DONTWAIT), (ssize_t)piece);
        }
        char buffer[16];
        EXPECT_LE(recv(pair.ends[0], buffer, sizeof(buffer), MSG_DONTWAIT), 0);  // nothing more
        driver->release();
    }
}

TEST(FileStdPieces, BlockSizeMustBeAMultipleOf512)
{
    static const struct { uint32_t given; uint32_t kept; } cases[] = {
        { 0, 512 }, { 512, 512 }, { 4096, 4096 }, { 1000, 512 }, { 1536, 1536 }, { 256, 512 },
    };
    IO_Standard* driver = new IO_Standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        IO_FileStd file(driver, kOpenRead, "none", -1, 0, c.given);
        EXPECT_EQ(file.blockSize, c.kept);
    }
    driver->release();
}

TEST_F(StandardDriverTest, ReadAtAnUnalignedPositionGetsTheRightBytes)
{
    std::string content;
    for (int i = 0; i < 1500; ++i)
        content += (char)('A' + i % 26);
    makeHostFile("f", content);
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->seek(510));
    char buffer[10];
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 10u);
    EXPECT_EQ(std::string(buffer, 10), content.substr(510, 10));
    EXPECT_EQ(file->getPosition(), 520u);
    ASSERT_TRUE(file->seek(1495));
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 5u);   // short at the end, no error
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(driver->errorCode, 0);
}

TEST_F(StandardDriverTest, OpenModesGateTheWrites)
{
    static const struct { unsigned mode; bool write; bool writeInPlace; bool truncate; } cases[] = {
        { kOpenRead, false, false, false },
        { kOpenRewrite, false, true, false },
        { kOpenAppend, true, true, true },
        { kOpenEmpty, true, false, true },     // emptied: nothing to rewrite
        { kOpenCreate, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        makeHostFile("f", "0123456789");
        file = driver->openFile(path("f").c_str(), c.mode, nullptr, nullptr);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->seek(0));
        EXPECT_EQ(file->writeInPlace("ab", 2), c.writeInPlace ? 2u : 0u);
        if (c.mode == kOpenRead) {
            EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
        } else if (!c.writeInPlace) {
            EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
        }
        EXPECT_EQ(file->write("xy", 2), c.write ? 2u : 0u);
        if (!c.write) {
            EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
        }
        EXPECT_EQ(file->truncate(), c.truncate);
        if (!c.truncate) {
            EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
        }
        EXPECT_TRUE(driver->closeFile(&file));
    }
}

TEST_F(StandardDriverTest, RewritingNeverGrowsTheFile)
{
    makeHostFile("f", "0123456789");
    file = driver->openFile(path("f").c_str(), kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->seek(8));
    EXPECT_EQ(file->writeInPlace("abc", 3), 0u);
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    ASSERT_TRUE(file->seek(10));
    EXPECT_EQ(file->writeInPlace("", 0), 0u);   // at the end nothing is rewritten
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    ASSERT_TRUE(file->seek(8));
    EXPECT_EQ(file->writeInPlace("ab", 2), 2u);
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_FALSE(file->seek(11));
    EXPECT_EQ(driver->errorCode, kIoSeekAfterEnd);
    EXPECT_EQ(file->getPosition(), 10u);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(readHostFile("f"), "01234567ab");
}

TEST_F(StandardDriverTest, RewritingTakesTheSizeAgainAfterAppending)
{
    makeHostFile("f", "0123");
    file = driver->openFile(path("f").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("4567", 4), 4u);
    ASSERT_TRUE(file->seek(5));
    EXPECT_EQ(file->writeInPlace("xyz", 3), 3u);   // inside the grown size
    ASSERT_TRUE(file->seek(0));
    char buffer[16] = {};
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 8u);
    EXPECT_STREQ(buffer, "01234xyz");
    EXPECT_EQ(file->write("!", 1), 1u);            // at the position reached
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(readHostFile("f"), "01234xyz!");
}

TEST_F(StandardDriverTest, TruncateEmptiesAndRestarts)
{
    makeHostFile("f", "0123456789");
    file = driver->openFile(path("f").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getPosition(), 10u);
    EXPECT_TRUE(file->truncate());
    EXPECT_EQ(file->getPosition(), 0u);
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_EQ(file->write("new", 3), 3u);
    EXPECT_TRUE(file->flush());
    EXPECT_EQ(readHostFile("f"), "new");
}

// A file that its open emptied is empty after truncate whatever came
// between: nothing, its own write, or another writer's.
TEST_F(StandardDriverTest, TruncateAfterAnEmptyingOpenLeavesTheFileEmpty)
{
    static const struct { const char* name; unsigned mode; bool ownWrite; bool otherWrite; } cases[] = {
        { "created", kOpenCreate, false, false },
        { "emptied", kOpenEmpty, false, false },
        { "written since", kOpenCreate, true, false },
        { "written by another", kOpenEmpty, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeHostFile("f", "old bytes");
        file = driver->openFile(path("f").c_str(), c.mode, nullptr, nullptr);
        ASSERT_NE(file, nullptr);
        if (c.ownWrite) {
            EXPECT_EQ(file->write("mine", 4), 4u);
        }
        if (c.otherWrite) {
            int other = open(path("f").c_str(), O_WRONLY);
            ASSERT_GE(other, 0);
            EXPECT_EQ(::write(other, "theirs", 6), 6);
            close(other);
        }
        EXPECT_TRUE(file->truncate());
        EXPECT_EQ(file->getSize(), 0u);
        EXPECT_EQ(file->write("new", 3), 3u);
        EXPECT_TRUE(driver->closeFile(&file));
        EXPECT_EQ(readHostFile("f"), "new");
    }
}

// errno is the cause of a failed flush only: a success clears the error
// even when an earlier call left errno set, and a descriptor that cannot
// be synced (a pipe) fails with the system's cause.
TEST_F(StandardDriverTest, FlushReportsOnlyItsOwnFailure)
{
    makeHostFile("f", "abc");
    file = driver->openFile(path("f").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("d", 1), 1u);
    errno = EBADF;
    EXPECT_TRUE(file->flush());
    EXPECT_EQ(driver->errorCode, 0);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    IO_File* piped = new IO_FileStd(driver, kOpenCreate, "pipe", ends[1], 0, 512);
    errno = 0;
    EXPECT_FALSE(piped->flush());
    EXPECT_EQ(driver->errorCode, EINVAL);
    driver->closeFile(&piped);
    ::close(ends[0]);
}

TEST_F(StandardDriverTest, AClosedFileRefusesEverything)
{
    makeHostFile("f", "abc");
    file = driver->openFile(path("f").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->close());
    char buffer[4];
    EXPECT_EQ(file->read(buffer, 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->seek(0));
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->close());
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(driver->closeFile(&file));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(driver->openFiles.getSize(), 0u);
}

// close() may fail, but Linux has let the descriptor go all the same; the
// number may already belong to another file, which must stay open.
TEST_F(StandardDriverTest, AFailedCloseNeverClosesAnotherFilesDescriptor)
{
    makeHostFile("f", "abc");
    makeHostFile("other", "other");
    file = driver->openFile(path("f").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    int descriptor = static_cast<IO_FileStd*>(file)->descriptor;
    ASSERT_EQ(::close(descriptor), 0);                 // taken away behind its back
    EXPECT_FALSE(file->close());
    EXPECT_EQ(driver->errorCode, EBADF);
    int other = ::open(path("other").c_str(), O_RDONLY);
    ASSERT_EQ(other, descriptor);                       // the number is reused
    EXPECT_FALSE(driver->closeFile(&file));
    EXPECT_EQ(fcntl(other, F_GETFD), 0);                // still open
    ::close(other);
}

// A write the file could not take stays the file's failure: the flush and
// the close that follow fail with its cause, so that no run ends well
// over data that are not there.
TEST_F(StandardDriverTest, AFullDeviceReportsNoSpace)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    int descriptor = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(descriptor, 0);
    IO_File* full = new IO_FileStd(driver, kOpenCreate, "/dev/full", descriptor, 0, 512);
    EXPECT_EQ(full->write("abc", 3), 0u);
    EXPECT_EQ(driver->errorCode, ENOSPC);
    EXPECT_FALSE(full->flush());
    EXPECT_EQ(driver->errorCode, ENOSPC);
    EXPECT_FALSE(full->close());
    EXPECT_EQ(driver->errorCode, ENOSPC);
    driver->closeFile(&full);
}

// Positions and sizes past 2 and 4 GiB in every build: a byte appended at
// 5 GiB of a sparse host file is read back there, and the size counts it.
TEST_F(StandardDriverTest, AByteAtFiveGibibytesIsWrittenAndReadBack)
{
    const uint64_t fiveGiB = 5ULL << 30;
    makeHostFile("big", "");
    ASSERT_EQ(::truncate(path("big").c_str(), (off_t)fiveGiB), 0);
    file = driver->openFile(path("big").c_str(), kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), fiveGiB);
    ASSERT_TRUE(file->seek(fiveGiB));
    EXPECT_EQ(file->write("Z", 1), 1u);
    EXPECT_EQ(file->getPosition(), fiveGiB + 1);
    EXPECT_TRUE(driver->closeFile(&file));

    struct stat status;
    ASSERT_EQ(stat(path("big").c_str(), &status), 0);
    EXPECT_EQ((uint64_t)status.st_size, fiveGiB + 1);
    file = driver->openFile(path("big").c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), fiveGiB + 1);
    ASSERT_TRUE(file->seek(fiveGiB - 1));
    char bytes[4] = { 1, 1, 1, 1 };
    EXPECT_EQ(file->read(bytes, sizeof(bytes)), 2u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 'Z');
    EXPECT_EQ(file->getPosition(), fiveGiB + 1);
}
