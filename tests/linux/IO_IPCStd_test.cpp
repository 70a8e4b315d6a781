// FIFOs and sockets as empty files: made in mode 4, never opened
// themselves (a FIFO without a writer would block), and socket paths too
// long for an address refused instead of cut.
#include "linux/IO_IPCStd.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/io/IoCodes.h"
#include "StandardDriverFixture.h"

TEST_F(StandardDriverTest, FifoObjectIsEmpty)
{
    file = driver->openIpc(path("fifo").c_str(), kOpenCreate, IO_DirEntry::kFileFifo, nullptr,
                           nullptr);
    ASSERT_NE(file, nullptr);
    // Creating makes a host FIFO with permissions 0600, and the object then acts as an empty file.
    // Only position 0 can be reached, a read gives 0 bytes with no error, writes fail as past the
    // end, and truncate and flush succeed.
    EXPECT_EQ(hostMode("fifo"), (mode_t)(S_IFIFO | 0600));
    EXPECT_FALSE(file->seek(1));
    EXPECT_EQ(driver->errorCode, kIoSeekAfterEnd);
    EXPECT_TRUE(file->seek(0));
    char buffer[4];
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoWriteAfterEnd);
    EXPECT_EQ(file->writeInPlace("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_TRUE(file->truncate());
    EXPECT_TRUE(file->flush());
    EXPECT_TRUE(driver->closeFile(&file));

    // The existing FIFO, read-only and through the open by type.
    file = driver->open(path("fifo").c_str(), kOpenRead, IO_DirEntry::kFileFifo, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->writeInPlace("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    // After close, reads and seeks are refused, flush and truncate still succeed, and a second
    // close fails.
    EXPECT_TRUE(file->close());
    EXPECT_EQ(file->read(buffer, 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->seek(0));
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_TRUE(file->flush());      // nothing to write back, even once closed
    EXPECT_TRUE(file->truncate());
    EXPECT_FALSE(file->close());
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
}

TEST_F(StandardDriverTest, IpcOpenRefusals)
{
    makeHostFile("f", "x");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // Each row expects a different refusal. A regular file asked for as a FIFO, or a FIFO asked
    // for as a socket, gives kIoNotSameType. A character-device kind or a regular kind gives
    // EINVAL. A missing name, or a missing parent directory, gives ENOENT.
    static const struct { const char* name; unsigned mode; IO_DirEntry::T_FileType kind; int error; } cases[] = {
        { "f", kOpenRead, IO_DirEntry::kFileFifo, kIoNotSameType },
        { "fifo", kOpenRead, IO_DirEntry::kFileSocket, kIoNotSameType },
        { "fifo", kOpenRead, IO_DirEntry::kFileCharDevice, EINVAL },
        { "missing", kOpenRead, IO_DirEntry::kFileFifo, ENOENT },
        { "missing", kOpenAppend, IO_DirEntry::kFileSocket, ENOENT },
        { "missing", kOpenCreate, IO_DirEntry::kFileRegular, EINVAL },
        { "missing/x", kOpenCreate, IO_DirEntry::kFileFifo, ENOENT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(driver->openIpc(path(c.name).c_str(), c.mode, c.kind, nullptr, nullptr), nullptr);
        EXPECT_EQ(driver->errorCode, c.error);
    }
    // None of the refused opens left a node behind.
    EXPECT_FALSE(exists("missing"));
    // A named stream is refused on a FIFO with kIoNoSuchStream.
    EXPECT_EQ(driver->openIpc(path("fifo").c_str(), kOpenRead, IO_DirEntry::kFileFifo, "s",
                              nullptr),
              nullptr);
    EXPECT_EQ(driver->errorCode, kIoNoSuchStream);
}

TEST_F(StandardDriverTest, SocketPathsLongerThanAnAddressAreRefused)
{
    // The scratch path and a name make paths of 107 and 108 bytes.
    ASSERT_LT(base.size() + 2, 107u);
    // path() adds one separator byte, so a name of 107 - base - 1 bytes makes a 107-byte path,
    // which the next assert confirms. With its terminator, that path fills the 108-byte sun_path
    // of a Linux socket address; one more byte does not fit.
    std::string fits = path(std::string(107 - base.size() - 1, 's'));
    std::string tooLong = fits + "t";
    ASSERT_EQ(fits.size(), 107u);

    // errorCode is printed if creating the socket fails.
    file = driver->openIpc(fits.c_str(), kOpenCreate, IO_DirEntry::kFileSocket, nullptr, nullptr);
    ASSERT_NE(file, nullptr) << driver->errorCode;
    struct stat status;
    ASSERT_EQ(lstat(fits.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_TRUE(driver->closeFile(&file));
    // The node is removed so that the check after the refused create can show that no socket was
    // made under the shortened name.
    ASSERT_EQ(unlink(fits.c_str()), 0);

    EXPECT_EQ(driver->openIpc(tooLong.c_str(), kOpenCreate, IO_DirEntry::kFileSocket, nullptr,
                              nullptr),
              nullptr);
    // The path is refused with ENAMETOOLONG, and no node appears under either the full name or its
    // 107-byte prefix.
    EXPECT_EQ(driver->errorCode, ENAMETOOLONG);
    EXPECT_NE(lstat(tooLong.c_str(), &status), 0);
    EXPECT_NE(lstat(fits.c_str(), &status), 0);   // nor a socket under the cut name

    // An existing socket opens as one, and as nothing else.
    file = driver->openIpc(path("s").c_str(), kOpenCreate, IO_DirEntry::kFileSocket, nullptr,
                           nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(driver->closeFile(&file));
    // Opening the existing socket read-only as a socket succeeds, while asking for it as a FIFO
    // fails with kIoNotSameType.
    file = driver->openIpc(path("s").c_str(), kOpenRead, IO_DirEntry::kFileSocket, nullptr,
                           nullptr);
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(driver->openIpc(path("s").c_str(), kOpenRead, IO_DirEntry::kFileFifo, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(driver->errorCode, kIoNotSameType);
}
