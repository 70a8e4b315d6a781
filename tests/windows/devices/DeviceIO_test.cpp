// Byte and sector transfers on real Win32 file handles: short reads, the
// 64-bit offsets, the refusals and the bounce path of unaligned buffers.
#include "windows/devices/DeviceIO.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/TransferLimits.h"

namespace {

// An open file of the scratch directory, closed at the end of the test.
class ScratchFile
{
public:
    // CREATE_ALWAYS starts from an empty file. Share mode 0 keeps it exclusive. On failure the
    // handle is INVALID_HANDLE_VALUE, which each test asserts against.
    ScratchFile(const ScratchDirectory& scratch, const char* name)
        : path_(scratch.file(name)),
          handle_(CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    // Closes before deleting, because DeleteFileA fails while a handle opened without delete
    // sharing is still open.
    ~ScratchFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        DeleteFileA(path_.c_str());
    }
    HANDLE handle() const { return handle_; }

private:
    std::string path_;
    HANDLE handle_;
};

// count x 512 bytes, each sector marked with its index and position.
std::vector<unsigned char> sectorPattern(uint32_t count, uint64_t first)
{
    // Byte i is (first + i/512)*7 + i%251, truncated to 8 bits. The sector number makes a read
    // from the wrong sector differ: with first 0, byte 0 of sector 0 is 0, and byte 0 of sector 1
    // is 7.
    std::vector<unsigned char> bytes((size_t)count * 512);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)((first + i / 512) * 7 + i % 251);
    return bytes;
}

// Memory at the I/O alignment, or one byte past it.
class TransferMemory
{
public:
    TransferMemory(size_t size, bool aligned)
    {
        // The mask below rounds correctly only when the alignment is a power of two.
        size_t alignment = ioBufferAlignment();
        // Two alignments of slack cover the round-up of at most alignment-1 bytes plus the
        // one-byte offset.
        raw_.resize(size + 2 * alignment);
        // Rounds the start up to the next multiple of the alignment. With an alignment of 512, an
        // address of 0x1010 becomes 0x1200.
        uintptr_t start = ((uintptr_t)raw_.data() + alignment - 1) & ~(uintptr_t)(alignment - 1);
        data_ = (unsigned char*)start + (aligned ? 0 : 1);
    }
    unsigned char* data() const { return data_; }

private:
    std::vector<unsigned char> raw_;
    // Points into raw_, so it is only valid while this object lives.
    unsigned char* data_;
};

void startUpLimits()
{
    // initIoLimits runs only while transferBuffer() is still null. Any test can call this first,
    // in any order, without setting the limits twice.
    if (transferBuffer() == nullptr)
        initIoLimits();
}

}  // namespace

TEST(DeviceIO, ByteReadStopsShortAtTheEndOfTheFile)
{
    ScratchDirectory scratch;
    ScratchFile file(scratch, "four.bin");
    ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE);
    size_t written = 0;
    ASSERT_TRUE(writeAll(file.handle(), 4, "abcd", &written));
    EXPECT_EQ(written, 4u);
    // writeAll left the file pointer at 4. Without rewinding, readAll would start at the end and
    // get 0 bytes.
    SetFilePointer(file.handle(), 0, nullptr, FILE_BEGIN);

    char buffer[10] = {};
    // Seeded with 99 so the test proves readAll stores the short count of 4 while still returning
    // true at the end of the file.
    size_t read = 99;
    EXPECT_TRUE(readAll(file.handle(), sizeof(buffer), buffer, &read));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST(DeviceIO, ByteTransferOnAClosedHandleFails)
{
    char buffer[4];
    size_t read = 99;
    EXPECT_FALSE(readAll(INVALID_HANDLE_VALUE, sizeof(buffer), buffer, &read));
    // A failed read still sets the count, to 0.
    EXPECT_EQ(read, 0u);
}

TEST(DeviceIO, SectorsPastFourGibibytesOfASparseFile)
{
    startUpLimits();
    ScratchDirectory scratch;
    ScratchFile file(scratch, "sparse.bin");
    ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    // Where the filesystem cannot mark it sparse, the gap is still a hole on
    // the filesystems Wine runs on.
    DeviceIoControl(file.handle(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);

    // The byte offset is 5368709120, above 2^32. An offset cut to its low 32 bits would land at 1
    // GiB and the read-back would not match.
    const uint64_t first = 5ull * 1024 * 1024 * 1024 / 512;   // 5 GiB
    TransferMemory out(3 * 512, true);
    std::vector<unsigned char> pattern = sectorPattern(3, first);
    memcpy(out.data(), pattern.data(), pattern.size());
    ASSERT_TRUE(writeSectors(file.handle(), first, 3, 512, out.data())) << GetLastError();

    TransferMemory in(3 * 512, true);
    ASSERT_TRUE(readSectors(file.handle(), first, 3, 512, in.data())) << GetLastError();
    EXPECT_EQ(memcmp(in.data(), pattern.data(), pattern.size()), 0);

    // Past the end: a short transfer is a failure.
    EXPECT_FALSE(readSectors(file.handle(), first + 2, 2, 512, in.data()));
}

TEST(DeviceIO, UnalignedBuffersBounceUpToOneTransfer)
{
    startUpLimits();
    ScratchDirectory scratch;
    ScratchFile file(scratch, "sectors.bin");
    ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE);
    // 129 sectors is one more than a single transfer of 128.
    std::vector<unsigned char> pattern = sectorPattern(129, 0);
    ASSERT_TRUE(writeAll(file.handle(), pattern.size(), pattern.data(), nullptr));

    uint32_t unit = sectorsPerTransfer(512);
    ASSERT_EQ(unit, 128u);
    TransferMemory unaligned(129 * 512, false);
    // Cleared so that a leftover error cannot satisfy the check below.
    SetLastError(0);
    // An unaligned buffer longer than one transfer is refused outright. It sets both
    // ERROR_INVALID_PARAMETER and errno EINVAL.
    EXPECT_FALSE(readSectors(file.handle(), 0, 129, 512, unaligned.data()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(errno, EINVAL);

    TransferMemory aligned(129 * 512, true);
    // The same 129 sectors into aligned memory succeed.
    ASSERT_TRUE(readSectors(file.handle(), 0, 129, 512, aligned.data()));
    EXPECT_EQ(memcmp(aligned.data(), pattern.data(), pattern.size()), 0);

    // Exactly one transfer (128 sectors) is allowed unaligned. It starts at sector 1, so it
    // compares with the pattern 512 bytes in.
    ASSERT_TRUE(readSectors(file.handle(), 1, 128, 512, unaligned.data()));
    EXPECT_EQ(memcmp(unaligned.data(), pattern.data() + 512, 128 * 512), 0);

    // A bounced write lands the caller's bytes, not the buffer's leftovers.
    std::vector<unsigned char> other = sectorPattern(2, 1000);
    memcpy(unaligned.data(), other.data(), other.size());
    ASSERT_TRUE(writeSectors(file.handle(), 5, 2, 512, unaligned.data()));
    // Reading back into aligned memory checks the file, not the unaligned buffer that was just
    // written from.
    ASSERT_TRUE(readSectors(file.handle(), 5, 2, 512, aligned.data()));
    EXPECT_EQ(memcmp(aligned.data(), other.data(), other.size()), 0);
}

TEST(DeviceIO, RefusedSectorRequestsLeaveInvalidParameter)
{
    startUpLimits();
    ScratchDirectory scratch;
    ScratchFile file(scratch, "refused.bin");
    ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE);
    TransferMemory aligned(512, true);
    // UINT64_MAX/512 is 2^55-1. For the second case, index 2^55-2 plus 2 sectors ends at 2^55
    // sectors, which is 2^64 bytes and overflows, just as index 2^55 does alone.
    static const struct { const char* what; HANDLE handle; uint64_t index; uint32_t count; bool nullBuffer; } cases[] = {
        { "index 2^55: the byte offset passes 64 bits", file.handle(), 1ull << 55, 1, false },
        { "last index that still fits, two sectors", file.handle(), (UINT64_MAX / 512) - 1, 2, false },
        { "null buffer", file.handle(), 0, 1, true },
        { "no handle", INVALID_HANDLE_VALUE, 0, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before each call, so every call must set the error itself.
        SetLastError(0);
        EXPECT_FALSE(readSectors(c.handle, c.index, c.count, 512, c.nullBuffer ? nullptr : aligned.data()));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        SetLastError(0);
        EXPECT_FALSE(writeSectors(c.handle, c.index, c.count, 512, c.nullBuffer ? nullptr : aligned.data()));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
}

TEST(DeviceIO, HandleOfTheCommonCodeReachesTheSameTransfers)
{
    startUpLimits();
    ScratchDirectory scratch;
    ScratchFile file(scratch, "common.bin");
    DeviceHandle device = deviceOfHandle(file.handle(), 0);
    ASSERT_TRUE(isDeviceHandleValid(device));
    TransferMemory memory(512, true);
    std::vector<unsigned char> pattern = sectorPattern(1, 9);
    memcpy(memory.data(), pattern.data(), 512);
    ASSERT_TRUE(writeSectors(device, 9, 1, 512, memory.data()));
    // Zeroed so the following read has to refill the sector for the comparison to pass.
    memset(memory.data(), 0, 512);
    ASSERT_TRUE(readSectors(device, 9, 1, 512, memory.data()));
    EXPECT_EQ(memcmp(memory.data(), pattern.data(), 512), 0);

    // Wrapping INVALID_HANDLE_VALUE must give a handle that isValid rejects.
    DeviceHandle none = deviceOfHandle(INVALID_HANDLE_VALUE, 0);
    EXPECT_FALSE(isDeviceHandleValid(none));
}
