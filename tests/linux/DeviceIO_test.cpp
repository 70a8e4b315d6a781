// Whole transfers through pipes that signals interrupt, and sector
// transfers on a scratch file.
#include "linux/DeviceIO.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include "linux/DeviceDescriptor.h"
#include "support/TestPaths.h"

namespace {

// A pipe whose other end is served from a SIGALRM handler that ticks every
// millisecond, so the transfer under test keeps being interrupted (EINTR
// in a blocking call, EAGAIN while a non-blocking one finds nothing).
struct TickedPipe
{
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction previous;

    TickedPipe(bool nonBlockingRead, bool nonBlockingWrite, void (*handler)(int))
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
        if (nonBlockingRead)
            fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
        if (nonBlockingWrite)
            fcntl(writeEnd, F_SETFL, fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = handler;   // no SA_RESTART: calls fail with EINTR
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous);
        struct itimerval timer = { { 0, 1000 }, { 0, 1000 } };
        setitimer(ITIMER_REAL, &timer, nullptr);
    }

    ~TickedPipe()
    {
        struct itimerval off = { { 0, 0 }, { 0, 0 } };
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous, nullptr);
        if (readEnd >= 0)
            close(readEnd);
        if (writeEnd >= 0)
            close(writeEnd);
    }
};

// Reader side: the source gives "abc" at tick 4, "de" at tick 6 and ends
// at tick 7: five bytes where more were asked for.
volatile sig_atomic_t ticks;
volatile int sourceEnd = -1;

void feedShortSource(int)
{
    int tick = ++ticks;
    if (sourceEnd < 0)
        return;
    if (tick == 4)
        (void)!write(sourceEnd, "abc", 3);
    if (tick == 6)
        (void)!write(sourceEnd, "de", 2);
    if (tick == 7) {
        close(sourceEnd);
        sourceEnd = -1;
    }
}

// Writer side: each tick drains up to 4 KiB of the pipe into sinkData.
const size_t kSinkSize = 256 * 1024;
unsigned char sinkData[kSinkSize];
volatile size_t sinkCount;
volatile int sinkEnd = -1;

void drainSink(int)
{
    ++ticks;
    if (sinkEnd < 0 || sinkCount >= kSinkSize)
        return;
    size_t room = kSinkSize - sinkCount;
    ssize_t got = read(sinkEnd, sinkData + sinkCount, room < 4096 ? room : 4096);
    if (got > 0)
        sinkCount += (size_t)got;
}

}  // namespace

TEST(WholeTransfers, ReadAllGoesOnAfterInterruptionsAndStopsAtTheEnd)
{
    for (bool nonBlocking : { false, true }) {
        SCOPED_TRACE(nonBlocking ? "non-blocking (EAGAIN)" : "blocking (EINTR)");
        ticks = 0;
        TickedPipe pipe(nonBlocking, false, feedShortSource);
        sourceEnd = pipe.writeEnd;
        pipe.writeEnd = -1;   // closed by the handler

        char buffer[100];
        memset(buffer, 0, sizeof(buffer));
        size_t count = 99;
        EXPECT_TRUE(readAll(pipe.readEnd, sizeof(buffer), buffer, &count));
        EXPECT_EQ(count, 5u);
        EXPECT_EQ(std::string(buffer, 5), "abcde");
        EXPECT_GE(ticks, 7);
    }
}

TEST(WholeTransfers, WriteAllFinishesPartialAndInterruptedWrites)
{
    for (bool nonBlocking : { false, true }) {
        SCOPED_TRACE(nonBlocking ? "non-blocking (EAGAIN)" : "blocking (EINTR)");
        static unsigned char data[kSinkSize];
        for (size_t i = 0; i < kSinkSize; ++i)
            data[i] = (unsigned char)(i * 7 + i / 251);
        ticks = 0;
        sinkCount = 0;
        TickedPipe pipe(true, nonBlocking, drainSink);
        sinkEnd = pipe.readEnd;

        size_t count = 0;
        EXPECT_TRUE(writeAll(pipe.writeEnd, kSinkSize, data, &count));
        EXPECT_EQ(count, kSinkSize);
        // The last bytes may still sit in the pipe.
        while (sinkCount < kSinkSize) {
            ssize_t got = read(pipe.readEnd, sinkData + sinkCount, kSinkSize - sinkCount);
            if (got > 0)
                sinkCount += (size_t)got;
            else if (got < 0 && errno != EINTR && errno != EAGAIN)
                break;
        }
        sinkEnd = -1;
        EXPECT_EQ(memcmp(sinkData, data, kSinkSize), 0);
    }
}

TEST(WholeTransfers, FailuresGiveFalseWithErrno)
{
    char buffer[16];
    size_t count = 1;
    errno = 0;
    EXPECT_FALSE(readAll(-1, sizeof(buffer), buffer, &count));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(count, 0u);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    struct sigaction ignore, previous;
    memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    errno = 0;
    EXPECT_FALSE(writeAll(ends[1], sizeof(buffer), buffer, &count));
    EXPECT_EQ(errno, EPIPE);
    sigaction(SIGPIPE, &previous, nullptr);
    close(ends[1]);
}

// A descriptor that never becomes ready ends the transfer with EAGAIN after
// a bounded number of waits, where it used to spin for ever; what moved
// before stays counted.
TEST(WholeTransfers, DescriptorNeverReadyFailsWithEagain)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);

    char buffer[16];
    size_t count = 99;
    errno = 0;
    EXPECT_FALSE(readAll(ends[0], sizeof(buffer), buffer, &count));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(count, 0u);

    // Nobody drains the pipe: the write fills it and then stops.
    int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::vector<char> data((size_t)capacity + 4096, 'x');
    count = 0;
    errno = 0;
    EXPECT_FALSE(writeAll(ends[1], data.size(), data.data(), &count));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(count, (size_t)capacity);
    close(ends[0]);
    close(ends[1]);
}

namespace {

// A scratch file of eight 512-byte sectors, sector n filled with n + 1.
struct SectorFile
{
    ScratchDirectory scratch;
    int descriptor = -1;

    SectorFile()
    {
        descriptor = open(scratch.file("disk.img").c_str(), O_RDWR | O_CREAT, 0600);
        unsigned char sector[512];
        for (int n = 0; n < 8; ++n) {
            memset(sector, n + 1, sizeof(sector));
            EXPECT_EQ(write(descriptor, sector, sizeof(sector)), 512);
        }
    }
    ~SectorFile() { close(descriptor); }
};

}  // namespace

TEST(SectorTransfers, ReadAndWriteWholeSectors)
{
    SectorFile file;
    unsigned char data[1024];
    memset(data, 0xC5, sizeof(data));
    EXPECT_TRUE(writeSectors(deviceOfDescriptor(file.descriptor), 2, 2, 512, data));

    unsigned char back[1536];
    EXPECT_TRUE(readSectors(deviceOfDescriptor(file.descriptor), 1, 3, 512, back));
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(back[511], 2);
    EXPECT_EQ(back[512], 0xC5);
    EXPECT_EQ(back[1535], 0xC5);

    // Sectors 7 and 8 of an eight-sector file: only one is there.
    EXPECT_FALSE(readSectors(deviceOfDescriptor(file.descriptor), 7, 2, 512, back));
    EXPECT_TRUE(readSectors(deviceOfDescriptor(file.descriptor), 7, 1, 512, back));
    EXPECT_EQ(back[0], 8);
}

// Transfers longer than one call may move are cut into several calls:
// every byte still arrives, in order, and the count is the whole length.
TEST(SectorTransfers, LongTransfersMoveEveryByteInOrder)
{
    SectorFile file;
    const uint32_t kSectors = 3 * 2048 + 5;   // past three MiB
    std::vector<unsigned char> data((size_t)kSectors * 512);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)(i * 7 + i / 4093);
    ASSERT_TRUE(writeSectors(deviceOfDescriptor(file.descriptor), 1, kSectors, 512, data.data()));
    std::vector<unsigned char> back(data.size());
    ASSERT_TRUE(readSectors(deviceOfDescriptor(file.descriptor), 1, kSectors, 512, back.data()));
    EXPECT_TRUE(back == data);

    ASSERT_EQ(lseek(file.descriptor, 512, SEEK_SET), 512);
    size_t count = 0;
    std::vector<unsigned char> whole(data.size() + 4096);
    EXPECT_TRUE(readAll(file.descriptor, whole.size(), whole.data(), &count));
    EXPECT_EQ(count, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.begin()));
}

// A transfer that the file's end cuts short is a failure with a cause: the
// messages built from errno would otherwise say nothing of it.
TEST(SectorTransfers, ShortTransfersFailWithEio)
{
    SectorFile file;
    ASSERT_EQ(ftruncate(file.descriptor, 8 * 512 + 100), 0);   // sector 8 is cut short
    static const struct { uint64_t first; uint32_t count; const char* why; } cases[] = {
        { 7, 2, "the second sector is short" },
        { 8, 1, "the one sector is short" },
        { 9, 1, "the sector lies past the end" },
    };
    unsigned char buffer[1024];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        errno = ENOENT;   // stale, from an earlier call
        EXPECT_FALSE(readSectors(deviceOfDescriptor(file.descriptor), c.first, c.count, 512, buffer));
        EXPECT_EQ(errno, EIO);
    }
}

TEST(SectorTransfers, RangeChecksComeBeforeTheSeek)
{
    // On a pipe a seek fails with ESPIPE, so EINVAL shows the range check.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const uint64_t limit = (uint64_t)INT64_MAX / 512;
    static const struct { int descriptor; uint64_t first; uint32_t count; int error; const char* why; } cases[] = {
        { -1, 0, 1, EINVAL, "negative descriptor" },
        { 0, limit, 1, EINVAL, "first sector at the limit" },
        { 0, limit - 1, 2, EINVAL, "range passes the limit" },
        { 0, UINT64_MAX, 1, EINVAL, "first sector wraps" },
        { 0, limit - 1, 1, ESPIPE, "last sector below the limit" },
        { 0, 0, 1, ESPIPE, "first sector" },
    };
    unsigned char buffer[1024];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        int descriptor = c.descriptor < 0 ? c.descriptor : ends[0];
        errno = 0;
        EXPECT_FALSE(readSectors(deviceOfDescriptor(descriptor), c.first, c.count, 512, buffer));
        EXPECT_EQ(errno, c.error);
        errno = 0;
        EXPECT_FALSE(writeSectors(deviceOfDescriptor(descriptor), c.first, c.count, 512, buffer));
        EXPECT_EQ(errno, c.error);
    }
    close(ends[0]);
    close(ends[1]);
}

TEST(SectorTransfers, FailedSingleSectorReadIsZeroFilled)
{
    SectorFile file;
    ASSERT_EQ(ftruncate(file.descriptor, 8 * 512 + 100), 0);   // sector 8 is cut short
    bool (*const readers[])(DeviceHandle, uint64_t, uint32_t, uint16_t, void*) = {
        diskReadSectors, deviceReadSectors };
    for (auto reader : readers) {
        unsigned char buffer[1024];
        memset(buffer, 0xAA, sizeof(buffer));
        EXPECT_FALSE(reader(deviceOfDescriptor(file.descriptor), 8, 1, 512, buffer));
        for (size_t i = 0; i < 512; ++i)
            ASSERT_EQ(buffer[i], 0) << "byte " << i;
        EXPECT_EQ(buffer[512], 0xAA);   // only the one sector

        // A longer failed read is not zero-filled.
        memset(buffer, 0xAA, sizeof(buffer));
        EXPECT_FALSE(reader(deviceOfDescriptor(file.descriptor), 7, 2, 512, buffer));
        EXPECT_EQ(buffer[0], 8);

        EXPECT_TRUE(reader(deviceOfDescriptor(file.descriptor), 6, 1, 512, buffer));
        EXPECT_EQ(buffer[0], 7);
    }
    EXPECT_TRUE(isDeviceHandleValid(deviceOfDescriptor(0)));
    EXPECT_FALSE(isDeviceHandleValid(deviceOfDescriptor(-1)));
}
