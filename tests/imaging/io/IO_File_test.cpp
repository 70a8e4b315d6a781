// What every open file shares: the unnamed stream, the positioning by open
// mode and the total size.
#include "imaging/io/IO_File.h"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>

#include "imaging/io/IoCodes.h"
#include "support/MemoryDriver.h"

namespace {

// A file of several streams of given sizes, to add them up.
class StreamsFile : public IO_File
{
public:
    // Stream 0 doubles as the file's size. getTotalSize comes from the base class, which reads
    // these stream sizes through getStreamCount and getStreamSize.
    StreamsFile(IO_Driver* driver, std::vector<uint64_t> sizes)
        : IO_File(driver, kOpenRead), sizes_(sizes) {}
    uint64_t read(void*, size_t) override { return 0; }
    uint64_t writeInPlace(const void*, size_t) override { return 0; }
    uint64_t write(const void*, size_t) override { return 0; }
    bool seek(uint64_t) override { return true; }
    bool flush() override { return true; }
    bool truncate() override { return true; }
    uint64_t getSize() override { return sizes_.empty() ? 0 : sizes_[0]; }
    uint64_t getPosition() override { return 0; }
    uint64_t getStreamCount() override { return sizes_.size(); }
    uint64_t getStreamSize(uint64_t index) override { return sizes_[index]; }
    // Sets the base class's closed field, the same state a real close leaves behind.
    bool close() override { closed = true; return true; }

private:
    std::vector<uint64_t> sizes_;
};

class FileTest : public ::testing::Test
{
protected:
    // Each test starts with "/f" holding ten bytes.
    void SetUp() override
    {
        driver = new MemoryDriver;
        driver->addFile("/f", "0123456789");
    }
    // Closes a file that a failed assertion left open, so the driver's last use is given back
    // cleanly.
    void TearDown() override
    {
        if (file != nullptr)
            driver->closeFile(&file);
        driver->release();
    }

    MemoryDriver* driver;
    IO_File* file = nullptr;
};

}  // namespace

// A base file has only the unnamed stream. Every name is refused with kIoNoSuchStream, even "" and
// "$DATA".
TEST_F(FileTest, SelectStreamRefusesEveryNameOnABaseFile)
{
    file = driver->openFile("/f", kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    for (const char* name : { "", "data", "$DATA" }) {
        SCOPED_TRACE(name);
        driver->clearError();
        EXPECT_FALSE(file->selectStream(name));
        EXPECT_EQ(driver->errorCode, kIoNoSuchStream);
    }
}

TEST_F(FileTest, SelectStreamPlacesTheStreamByOpenMode)
{
    // selectStream(nullptr) selects the unnamed stream again and places it by the open mode.
    // Append lands at the end (10), and the other modes land at 0. The emptying and creating modes
    // leave size 0.
    static const struct { unsigned mode; uint64_t position; uint64_t size; } cases[] = {
        { kOpenRead, 0, 10 },
        { kOpenRewrite, 0, 10 },
        { kOpenAppend, 10, 10 },
        { kOpenEmpty, 0, 0 },
        { kOpenCreate, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The file is added again before each row, because kOpenEmpty and kOpenCreate leave it
        // empty for the rows after them.
        driver->addFile("/f", "0123456789");
        file = driver->openFile("/f", c.mode, nullptr, nullptr);
        ASSERT_NE(file, nullptr);
        // The seek to 3 is done only where the size allows. The position checked after
        // selectStream then shows that the call moved it.
        if (file->getSize() > 3) {
            ASSERT_TRUE(file->seek(3));
        }
        EXPECT_TRUE(file->selectStream(nullptr));
        EXPECT_EQ(file->getPosition(), c.position);
        EXPECT_EQ(file->getSize(), c.size);
        EXPECT_TRUE(driver->closeFile(&file));
    }
}

TEST_F(FileTest, StreamIndexRules)
{
    file = driver->openFile("/f", kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getStreamCount(), 1u);

    // EIO is put in before each call. Success on index 0 clears it, and index 1, one past the only
    // stream, sets EINVAL.
    driver->errorCode = EIO;
    EXPECT_EQ(file->getStreamName(0), nullptr);
    EXPECT_EQ(driver->errorCode, 0);  // the unnamed stream: no name, no error
    EXPECT_EQ(file->getStreamName(1), nullptr);
    EXPECT_EQ(driver->errorCode, EINVAL);

    driver->errorCode = EIO;
    EXPECT_EQ(file->getStreamSize(0), file->getSize());
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_EQ(file->getStreamSize(1), 0u);
    EXPECT_EQ(driver->errorCode, EINVAL);
    // With one stream, the total size is that stream's size: 10.
    EXPECT_EQ(file->getTotalSize(), 10u);
}

TEST_F(FileTest, EveryOperationOfAClosedFileFails)
{
    // After close, every operation fails with kIoInvalidOpenMode, including a second close.
    file = driver->openFile("/f", kOpenAppend, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->close());
    char buffer[4];
    driver->clearError();
    EXPECT_EQ(file->read(buffer, 4), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    driver->clearError();
    EXPECT_FALSE(file->selectStream(nullptr));
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    driver->clearError();
    EXPECT_EQ(file->getStreamName(0), nullptr);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    driver->clearError();
    EXPECT_EQ(file->getStreamSize(0), 0u);
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    driver->clearError();
    EXPECT_FALSE(file->close());
    EXPECT_EQ(driver->errorCode, kIoInvalidOpenMode);
    // closeFile still deletes it.
    EXPECT_FALSE(driver->closeFile(&file));
    EXPECT_EQ(file, nullptr);
}

TEST(FileTotalSize, SaturatesInsteadOfWrapping)
{
    // Sizes add up to UINT64_MAX at most. UINT64_MAX - 1 plus 2 would wrap to 0, and 2^63 plus
    // 2^63 would wrap to 0 as well, but both give UINT64_MAX.
    static const struct { std::vector<uint64_t> sizes; uint64_t expected; } cases[] = {
        { {}, 0 },
        { { 5 }, 5 },
        { { 5, 7, 0 }, 12 },
        { { UINT64_MAX - 1, 1 }, UINT64_MAX },
        { { UINT64_MAX - 1, 2 }, UINT64_MAX },
        { { UINT64_MAX, UINT64_MAX, 3 }, UINT64_MAX },
        { { 1ull << 63, 1ull << 63 }, UINT64_MAX },
    };
    MemoryDriver* driver = new MemoryDriver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes.size());
        // The file lives on the stack, so it is destroyed at the end of each row without going
        // through closeFile.
        StreamsFile file(driver, c.sizes);
        EXPECT_EQ(file.getTotalSize(), c.expected);
    }
    driver->release();
}
