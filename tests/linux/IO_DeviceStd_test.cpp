// Device nodes as small files: their numbers in the two content forms,
// and nodes remade from a content without losing the old one. Nodes are
// only ever made inside the scratch directory.
#include "linux/IO_DeviceStd.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "imaging/io/IoCodes.h"
#include "StandardDriverFixture.h"

namespace {

// Joins the bytes as two lowercase hex digits each, with one space between them, so {0x03, 0x01}
// gives "03 01" and a count of 0 gives "". The four-byte buffer holds a space, two digits and the
// terminator.
std::string hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char pair[4];
    for (size_t i = 0; i < count; ++i) {
        snprintf(pair, sizeof(pair), i == 0 ? "%02x" : " %02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The content an object of this node reads, as hex, or the error.
std::string readNode(IO_Driver* driver, const std::string& path, IO_DirEntry::T_FileType kind)
{
    // A failed open is returned as "error N", where N is the driver's errorCode, so tables can
    // expect either content or an error in one string.
    IO_File* node = driver->openDevice(path.c_str(), kOpenRead, kind, nullptr, nullptr);
    if (node == nullptr)
        return "error " + std::to_string(driver->errorCode);
    // Sixteen bytes is more than the twelve-byte long form, so content longer than that form would
    // show up; only the bytes actually read are turned into hex.
    uint8_t content[16];
    uint64_t got = node->read(content, sizeof(content));
    driver->closeFile(&node);
    return hex(content, (size_t)got);
}

}  // namespace

// Adds node making and node-number reading on top of the scratch-directory helpers of
// StandardDriverTest.
class DeviceNodeTest : public StandardDriverTest
{
protected:
    // Makes a node in the scratch directory; false (the test then skips)
    // when the host does not let us.
    bool makeNode(const std::string& name, mode_t type, unsigned major, unsigned minor)
    {
        // The node gets the given type with permissions 0600, and its number comes from makedev.
        if (mknod(path(name).c_str(), type | 0600, makedev(major, minor)) == 0)
            return true;
        // Under the user-mode emulator that runs the i386 tests on a kernel
        // without 32-bit support, the all-ones 32-bit number reaches the host
        // sign-extended and is refused as invalid.
        EXPECT_TRUE(errno == EPERM || errno == EACCES || (sizeof(void*) == 4 && errno == EINVAL))
            << strerror(errno);
        return false;
    }

    dev_t nodeNumber(const std::string& name) const
    {
        struct stat status;
        // lstat reads the node itself without following a link; on failure the result is
        // (dev_t)-1, which no makedev value in these tests equals.
        return lstat(path(name).c_str(), &status) == 0 ? status.st_rdev : (dev_t)-1;
    }
};

TEST_F(DeviceNodeTest, NullDeviceReadsWithoutRoot)
{
    struct stat status;
    // The expected "03 01" depends on /dev/null being character device 1:3, so the test skips on a
    // host where it is not.
    if (lstat("/dev/null", &status) != 0 || !S_ISCHR(status.st_mode)
        || status.st_rdev != makedev(1, 3))
        GTEST_SKIP() << "no null device 1:3";
    // The short form is the minor byte and then the major byte, so 1:3 reads as "03 01". The same
    // node asked for as a block device is refused with kIoNotSameType.
    EXPECT_EQ(readNode(driver, "/dev/null", IO_DirEntry::kFileCharDevice), "03 01");
    EXPECT_EQ(readNode(driver, "/dev/null", IO_DirEntry::kFileBlockDevice),
              "error " + std::to_string(kIoNotSameType));
    // A FIFO kind is expected to fail with EINVAL, and a stream name with kIoNoSuchStream.
    EXPECT_EQ(driver->openDevice("/dev/null", kOpenRead, IO_DirEntry::kFileFifo, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(driver->errorCode, EINVAL);
    EXPECT_EQ(driver->openDevice("/dev/null", kOpenRead, IO_DirEntry::kFileCharDevice, "s",
                                 nullptr),
              nullptr);
    EXPECT_EQ(driver->errorCode, kIoNoSuchStream);
}

TEST_F(DeviceNodeTest, NodesReadInTheirContentForm)
{
    // Majors and minors up to 255 give the two-byte form, minor first. Larger values give twelve
    // bytes: four zero bytes, then makedev's number little-endian. For 259:0, makedev is 0x10300,
    // which gives "00 03 01 00 ..." after the zeros. For 4095:0xfffff it is 0xffffffff, the number
    // the makeNode note covers.
    static const struct { unsigned major; unsigned minor; mode_t type; const char* content; } cases[] = {
        { 8, 1, S_IFBLK, "01 08" },
        { 1, 3, S_IFCHR, "03 01" },
        { 255, 255, S_IFBLK, "ff ff" },
        { 259, 0, S_IFBLK, "00 00 00 00 00 03 01 00 00 00 00 00" },
        { 8, 256, S_IFBLK, "00 00 00 00 00 08 10 00 00 00 00 00" },
        { 4095, 0xfffff, S_IFCHR, "00 00 00 00 ff ff ff ff 00 00 00 00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor));
        // mknod fails on a name that already exists, and the previous row left its node here.
        unlink(path("n").c_str());
        if (!makeNode("n", c.type, c.major, c.minor))
            GTEST_SKIP() << "making device nodes needs root";
        IO_DirEntry::T_FileType kind = c.type == S_IFBLK ? IO_DirEntry::kFileBlockDevice
                                                         : IO_DirEntry::kFileCharDevice;
        EXPECT_EQ(readNode(driver, path("n"), kind), c.content);
        // The encoding agrees with the C library's.
        uint8_t content[IO_DeviceStd::kLongForm];
        size_t size = IO_DeviceStd::encodeDevice(c.major, c.minor, content);
        uint64_t number = 0;
        ASSERT_TRUE(IO_DeviceStd::decodeDevice(content, size, &number));
        EXPECT_EQ(number, (uint64_t)makedev(c.major, c.minor));
    }
}

TEST_F(DeviceNodeTest, NodesAreMadeFromTheirContent)
{
    static const struct { IO_DirEntry::T_FileType kind; std::string content; mode_t type; dev_t number; } cases[] = {
        { IO_DirEntry::kFileBlockDevice, std::string("\x01\x08", 2), S_IFBLK, makedev(8, 1) },
        { IO_DirEntry::kFileCharDevice, std::string("\x03\x01", 2), S_IFCHR, makedev(1, 3) },
        { IO_DirEntry::kFileBlockDevice,
          std::string("\0\0\0\0\0\x03\x01\0\0\0\0\0", 12), S_IFBLK, makedev(259, 0) },
    };
    // A probe node checks once whether the host lets us make nodes, so that without root the test
    // skips instead of failing the ASSERTs in the loop.
    if (!makeNode("probe", S_IFCHR, 1, 3))
        GTEST_SKIP() << "making device nodes needs root";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.size());
        unlink(path("n").c_str());
        file = driver->openDevice(path("n").c_str(), kOpenCreate, c.kind, nullptr, nullptr);
        ASSERT_NE(file, nullptr);
        // Nothing is made on the host at open; the node appears only at close, made from the
        // written content.
        EXPECT_FALSE(exists("n"));
        EXPECT_EQ(file->write(c.content.data(), c.content.size()), c.content.size());
        EXPECT_TRUE(driver->closeFile(&file));
        // The node's mode must combine the type chosen by the content kind with 0600.
        EXPECT_EQ(hostMode("n"), c.type | 0600);
        EXPECT_EQ(nodeNumber("n"), c.number);
    }
}

TEST_F(DeviceNodeTest, ABadContentLeavesTheNodeInPlace)
{
    if (!makeNode("n", S_IFBLK, 8, 1))
        GTEST_SKIP() << "making device nodes needs root";
    file = driver->openDevice(path("n").c_str(), kOpenAppend, IO_DirEntry::kFileBlockDevice,
                              nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // Append starts at the end of the content, which is two bytes for a short-form node such as
    // 8:1.
    EXPECT_EQ(file->getPosition(), 2u);
    ASSERT_TRUE(file->seek(0));
    EXPECT_EQ(file->write("abc", 3), 3u);
    // Three bytes match neither the two-byte form nor the twelve-byte form, so the flush fails
    // with EILSEQ and the host node keeps 8:1.
    EXPECT_FALSE(file->flush());
    EXPECT_EQ(driver->errorCode, EILSEQ);   // 84
    EXPECT_EQ(nodeNumber("n"), makedev(8, 1));
    // Close fails while the content cannot be turned into a number, and the file stays open, so
    // the test can truncate and write again.
    EXPECT_FALSE(file->close());            // still out of sync: stays open

    // Twelve bytes whose first four are not zero are no form either.
    ASSERT_TRUE(file->truncate());
    EXPECT_EQ(file->write("\1\0\0\0\0\3\1\0\0\0\0\0", 12), 12u);
    EXPECT_FALSE(file->flush());
    EXPECT_EQ(driver->errorCode, EILSEQ);
    EXPECT_EQ(nodeNumber("n"), makedev(8, 1));
    ASSERT_TRUE(file->truncate());
    // The bytes are minor 2 and major 8, so the close remakes the node as 8:2.
    EXPECT_EQ(file->write("\2\x08", 2), 2u);
    EXPECT_TRUE(file->close());
    EXPECT_EQ(nodeNumber("n"), makedev(8, 2));
}

// The node is made aside and renamed over: when the host refuses the new
// number, the old node is still there.
TEST_F(DeviceNodeTest, AFailedRemakeKeepsTheOldNode)
{
    if (!makeNode("n", S_IFBLK, 8, 1))
        GTEST_SKIP() << "making device nodes needs root";
    file = driver->openDevice(path("n").c_str(), kOpenEmpty, IO_DirEntry::kFileBlockDevice,
                              nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // A number wider than the kernel's 32 bits.
    EXPECT_EQ(file->write("\0\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff", 12), 12u);
    // The flush fails because the host refuses the number; the checks below show that the old node
    // keeps its number and its mode.
    EXPECT_FALSE(file->flush());
    EXPECT_NE(driver->errorCode, 0);
    EXPECT_EQ(nodeNumber("n"), makedev(8, 1));
    EXPECT_EQ(hostMode("n"), (mode_t)(S_IFBLK | 0600));
}

TEST_F(DeviceNodeTest, ContentLimits)
{
    if (!makeNode("n", S_IFCHR, 1, 3))
        GTEST_SKIP() << "making device nodes needs root";
    file = driver->openDevice(path("n").c_str(), kOpenRewrite, IO_DirEntry::kFileCharDevice,
                              nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // Rewrite mode cannot go past the two bytes of content: an in-place write of three bytes fails
    // with kIoModifyAfterEnd, write is refused by the mode, and a seek to 3 fails.
    EXPECT_EQ(file->writeInPlace("abc", 3), 0u);
    EXPECT_EQ(driver->errorCode, kIoModifyAfterEnd);
    EXPECT_EQ(file->write("a", 1), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->seek(3));
    EXPECT_EQ(driver->errorCode, kIoSeekAfterEnd);
    EXPECT_TRUE(driver->closeFile(&file));

    file = driver->openDevice(path("n").c_str(), kOpenCreate, IO_DirEntry::kFileCharDevice,
                              nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // A created node takes at most twelve bytes: of 16 bytes only 12 are accepted, with EFBIG, and
    // a further write takes none. Truncating lets a valid short form be written after that.
    EXPECT_EQ(file->write("0123456789abcdef", 16), 12u);
    EXPECT_EQ(driver->errorCode, EFBIG);
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_EQ(driver->errorCode, EFBIG);
    EXPECT_EQ(file->getSize(), 12u);
    ASSERT_TRUE(file->truncate());
    EXPECT_EQ(file->write("\3\1", 2), 2u);
    EXPECT_TRUE(driver->closeFile(&file));
    EXPECT_EQ(nodeNumber("n"), makedev(1, 3));
}
