// Tests of the block compressor under the compressed stream: the same bytes
// whatever the number of workers, read as ordinary zlib streams by python
// and by the stream's own reader, streams cut exactly at their limit, and
// failures on the way that end a save as the serial save ended it.
#include "imaging/streams/ParallelDeflate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/TransferLimits.h"
#include "imaging/streams/Flux_ZLib.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/MemoryByteSupport.h"
#include "support/TestPaths.h"

namespace {

const uint64_t kFullStream = Flux_ZLib::kStreamBytes;
const size_t kWorkerCounts[] = { 1, 2, 8 };

// Lines of words and numbers with stretches of noise: deflate finds
// matches both near and across block boundaries.
std::vector<uint8_t> sampleData(size_t size)
{
    static const char* const kWords[] = { "sector ", "cluster ", "bitmap ", "inode ", "journal ",
                                          "header ", "\n", "0x", "partition " };
    std::mt19937 random(17);
    std::vector<uint8_t> data;
    data.reserve(size);
    while (data.size() < size) {
        if (random() % 16 == 0) {
            for (int i = 0; i < 200 && data.size() < size; ++i)
                data.push_back(static_cast<uint8_t>(random()));
            continue;
        }
        std::string piece = kWords[random() % 9] + std::to_string(random() % 1000);
        for (size_t i = 0; i < piece.size() && data.size() < size; ++i)
            data.push_back(static_cast<uint8_t>(piece[i]));
    }
    return data;
}

// The compressor with a chosen allocation budget for its workers' deflate
// states: after allowed allocations every one is refused.
class RationedDeflate : public ParallelDeflate
{
public:
    RationedDeflate(Support_Octet* support, int level, size_t workers, uint64_t streamBytes, int allowed)
        : ParallelDeflate(support, level, workers, streamBytes), allowed(allowed)
    {
    }

protected:
    void* allocateWorkerMemory(size_t bytes) override
    {
        if (allowed.fetch_sub(1) <= 0)
            return nullptr;
        return malloc(bytes);
    }

private:
    std::atomic<int> allowed;
};

// The compressor on a system that starts only so many threads, then
// refuses every other.
class ThreadRefusingDeflate : public ParallelDeflate
{
public:
    ThreadRefusingDeflate(Support_Octet* support, size_t workers, int threads)
        : ParallelDeflate(support, 6, workers, kFullStream), threads(threads)
    {
    }

protected:
    bool startThread(WorkerBody body, void* argument, T_WorkerThread* thread) override
    {
        if (threads-- <= 0)
            return false;
        return ParallelDeflate::startThread(body, argument, thread);
    }

private:
    int threads;
};

// The compressed stream with the number of workers chosen by the test.
class ChosenWorkersZLib : public Flux_ZLib
{
public:
    ChosenWorkersZLib(Support_Octet* support, int level, size_t workers, int allowed = 1 << 30)
        : Flux_ZLib(support, level), workers(workers), allowed(allowed)
    {
    }

protected:
    ParallelDeflate* createDeflater(Support_Octet* support, int level) override
    {
        return new RationedDeflate(support, level, workers, kStreamBytes, allowed);
    }

private:
    size_t workers;
    int allowed;
};

std::vector<uint8_t> deflateWith(const std::vector<uint8_t>& data, size_t piece, int level, size_t workers,
                                 uint64_t streamBytes)
{
    MemoryByteSupport support;
    RationedDeflate deflater(&support, level, workers, streamBytes, 1 << 30);
    EXPECT_TRUE(deflater.start());
    for (size_t done = 0; done < data.size();) {
        size_t length = std::min(piece, data.size() - done);
        EXPECT_TRUE(deflater.write(data.data() + done, length));
        done += length;
    }
    EXPECT_TRUE(deflater.finish());
    return support.bytes;
}

std::vector<uint8_t> readBack(const std::vector<uint8_t>& stored)
{
    Flux_ZLib stream(new MemoryByteSupport(stored), 9);
    stream.startRead();
    std::vector<uint8_t> out(1 << 20);
    size_t total = 0;
    uint64_t count;
    while ((count = stream.read(out.data() + total, out.size() - total)) > 0) {
        total += count;
        if (total == out.size())
            out.resize(out.size() * 2);
    }
    EXPECT_EQ(nullptr, stream.endRead());
    out.resize(total);
    return out;
}

// The uncompressed size of each zlib stream python's zlib finds, then its
// verdict ("match" when the streams give the original back).
std::string pythonStreams(const ScratchDirectory& scratch, const std::vector<uint8_t>& stored,
                          const std::vector<uint8_t>& original)
{
    std::string storedPath = scratch.file("stored.z");
    std::string originalPath = scratch.file("original");
    std::ofstream(storedPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.data()), stored.size());
    std::ofstream(originalPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(original.data()), original.size());
    std::string script = std::string(sourceDirectory()) + "/tests/imaging/streams/zlib_streams.py";
    std::istringstream lines(commandOutput("python3 " + shellQuote(script) + " " + shellQuote(storedPath) +
                                           " " + shellQuote(originalPath)));
    std::string summary, word, line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        fields >> word;
        if (word == "stream") {
            fields >> word;
            summary += word + " ";
        } else {
            summary += line;
        }
    }
    return summary;
}

void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

}  // namespace

// One, two or eight workers give the same bytes, which python's zlib reads
// as zlib streams cut at the limit (the last possibly empty), and the
// stream's reader reads where the limit is the real one.
TEST(ParallelDeflate, SameZlibStreamsWhateverTheWorkers)
{
    initIoLimits();
    ScratchDirectory scratch;
    const size_t block = ParallelDeflate::kBlockBytes;
    static const struct {
        size_t size;
        size_t piece;
        int level;
        uint64_t limit;
        const char* streams;
    } cases[] = {
        { 3 << 20, 1000, 1, kFullStream, "3145728 match" },
        { 3 << 20, 65536, 6, kFullStream, "3145728 match" },
        { (3 << 20) + 5, (3 << 20) + 5, 9, kFullStream, "3145733 match" },
        { 20 * block, 7777, 6, kFullStream, "2621440 match" },   // ends on a block's end
        { block + 1, 1, 6, kFullStream, "131073 match" },        // one byte after a block
        { 0, 1, 6, kFullStream, "0 match" },                     // an empty stream
        { 1000000, 4096, 6, 300000, "300000 300000 300000 100000 match" },
        { 600000, 7777, 2, 300000, "300000 300000 0 match" },    // ends on the limit
        { 3 * 2 * block, 100000, 6, 2 * block, "262144 262144 262144 0 match" },
        { 100000, 3000, 9, 40000, "40000 40000 20000 match" },   // streams shorter than a block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes by " << c.piece << ", level " << c.level
                                        << ", streams of " << c.limit);
        std::vector<uint8_t> data = sampleData(c.size);
        std::vector<uint8_t> first;
        for (size_t workers : kWorkerCounts) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            std::vector<uint8_t> stored = deflateWith(data, c.piece, c.level, workers, c.limit);
            if (workers == 1) {
                first = stored;
                EXPECT_EQ(c.streams, pythonStreams(scratch, stored, data));
                if (c.limit == kFullStream) {
                    EXPECT_EQ(data, readBack(stored));
                }
            } else {
                EXPECT_EQ(first, stored);
            }
        }
    }
}

// The zlib header is the one deflate writes for the level, so that a set
// looks as it always did; an empty stream is deflate's own.
TEST(ParallelDeflate, EmptyDataGiveDeflatesOwnEmptyStream)
{
    initIoLimits();
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        uint8_t expected[16];
        uLongf length = sizeof(expected);
        ASSERT_EQ(Z_OK, compress2(expected, &length, nullptr, 0, level));
        std::vector<uint8_t> stored = deflateWith(std::vector<uint8_t>(), 1, level, 2, kFullStream);
        EXPECT_EQ(std::vector<uint8_t>(expected, expected + length), stored);
    }
}

// Sets saved through the compressed stream by 1, 2 and 8 workers are the
// same bytes and read back whole.
TEST(ParallelDeflate, CompressedStreamSavesTheSameSetWhateverTheWorkers)
{
    initIoLimits();
    std::vector<uint8_t> data = sampleData(5 << 20);
    std::vector<uint8_t> first;
    for (size_t workers : kWorkerCounts) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        MemoryByteSupport* support = new MemoryByteSupport();
        ChosenWorkersZLib stream(support, 6, workers);
        stream.startWrite();
        for (size_t done = 0; done < data.size(); done += 65536)
            ASSERT_EQ(65536u, stream.write(data.data() + done, 65536));
        EXPECT_EQ(data.size(), stream.getStreamPosition());
        ASSERT_EQ(nullptr, stream.endWrite());
        if (workers == 1)
            first = support->bytes;
        else
            EXPECT_EQ(first, support->bytes);
    }
    EXPECT_EQ(data, readBack(first));
}

namespace {

// A byte support whose writes stop the program from the failing one on,
// as a set does on a write error or a full destination refused.
class FailingWriteSupport : public MemoryByteSupport
{
public:
    explicit FailingWriteSupport(int failingWrite) : failingWrite(failingWrite) {}
    uint64_t write(const void* data, size_t length) override
    {
        if (++writes == failingWrite)
            callFonctionErreur("Write error on the destination.", 3);
        return MemoryByteSupport::write(data, length);
    }
    int getWrites() const { return writes; }

private:
    int failingWrite;
    int writes = 0;
};

// Saves 3.5 MiB that do not compress through a compressed stream in a
// child and says how it ended: the support takes 29 writes, one for each
// of the 28 blocks, most while others are in flight, then the check value.
ChildResult saveInChild(size_t workers, int failingWrite, int allowed)
{
    return runInChild(
        [=] {
            FailingWriteSupport* support = new FailingWriteSupport(failingWrite);
            ChosenWorkersZLib stream(support, 6, workers, allowed);
            stream.setFatalErrorCallback(printAndExit);
            std::vector<uint8_t> data(7 << 19);
            std::mt19937 random(5);
            for (uint8_t& byte : data)
                byte = static_cast<uint8_t>(random());
            stream.startWrite();
            for (size_t done = 0; done < data.size(); done += 100000)
                stream.write(data.data() + done, std::min<size_t>(100000, data.size() - done));
            printf("ended: %s", stream.endWrite() == nullptr ? "whole" : "with a text");
            printf(" after %d writes\n", support->getWrites());
        },
        nullptr, 60);
}

}  // namespace

// A write that fails in the middle, or a worker refused its memory, end
// the save the same way whatever the number of workers, and none hangs.
TEST(ParallelDeflate, FailuresEndTheSaveAsTheSerialOneEnds)
{
    initIoLimits();
    static const struct {
        const char* name;
        int failingWrite;
        int allowed;
        const char* out;
        int status;
    } cases[] = {
        { "no failure", 0, 1 << 30, "ended: whole after 29 writes\n", 0 },
        { "second write fails", 2, 1 << 30, "fatal(3): Write error on the destination.\n", 7 },
        { "last block's write fails", 28, 1 << 30, "fatal(3): Write error on the destination.\n", 7 },
        { "check value's write fails", 29, 1 << 30, "fatal(3): Write error on the destination.\n", 7 },
        { "no memory for the deflaters", 0, 0, "Not enough memory to allocate", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t workers : kWorkerCounts) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            ChildResult result = saveInChild(workers, c.failingWrite, c.allowed);
            EXPECT_FALSE(result.timedOut) << describe(result);
            EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
            EXPECT_NE(std::string::npos, (result.out + result.err).find(c.out)) << describe(result);
        }
    }
}

// A worker's deflater refused its memory is a failure of the save, handed
// to the calling thread with the size asked; the compressor then takes
// nothing more.
TEST(ParallelDeflate, WorkerMemoryFailureReachesTheCaller)
{
    initIoLimits();
    std::vector<uint8_t> data = sampleData(1 << 20);
    for (size_t workers : kWorkerCounts) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        MemoryByteSupport support;
        RationedDeflate deflater(&support, 6, workers, kFullStream, 0);
        bool going = deflater.start();
        for (size_t done = 0; going && done < data.size(); done += 4096)
            going = deflater.write(data.data() + done, 4096);
        going = going && deflater.finish();
        EXPECT_FALSE(going);
        EXPECT_EQ(ParallelDeflate::kNoMemory, deflater.getFailure().kind);
        EXPECT_GT(deflater.getFailure().bytes, 0u);
        EXPECT_FALSE(deflater.write(data.data(), 10));
        EXPECT_TRUE(support.bytes.empty());
    }
}

// Slow blocks of text each followed by many quick blocks of zeros: later
// blocks are done while the calling thread waits for the oldest, which
// alone must wake it. The bytes stay those of one worker, and no wait is
// lost.
TEST(ParallelDeflate, SlowOldestBlockWakesTheCaller)
{
    initIoLimits();
    std::vector<uint8_t> data;
    std::vector<uint8_t> text = sampleData(ParallelDeflate::kBlockBytes);
    for (int round = 0; round < 6; ++round) {
        data.insert(data.end(), text.begin(), text.end());
        data.insert(data.end(), 40 * ParallelDeflate::kBlockBytes, 0);
    }
    ChildResult result = runInChild(
        [&data] {
            std::vector<uint8_t> alone = deflateWith(data, 1 << 20, 9, 1, kFullStream);
            std::vector<uint8_t> shared = deflateWith(data, 1 << 20, 9, 8, kFullStream);
            printf("%s\n", alone == shared ? "same" : "different");
        },
        nullptr, 60);
    EXPECT_FALSE(result.timedOut) << describe(result);
    EXPECT_EQ("same\n", result.out) << describe(result);
}

// Workers stopped with blocks still queued, as when a save is given up,
// are joined without waiting for the rest.
TEST(ParallelDeflate, DestroyedWhileBlocksAreQueued)
{
    initIoLimits();
    std::vector<uint8_t> data = sampleData(4 << 20);
    ChildResult result = runInChild([&data] {
        for (size_t workers : kWorkerCounts) {
            MemoryByteSupport support;
            ParallelDeflate* deflater = new ParallelDeflate(&support, 9, workers, kFullStream);
            deflater->start();
            deflater->write(data.data(), data.size());
            delete deflater;
        }
        printf("done\n");
    });
    EXPECT_EQ("done\n", result.out) << describe(result);
}

// Threads the system will not start lower the worker count, down to
// deflating on the calling thread; the stream is the same bytes and the
// save never stops for it.
TEST(ParallelDeflate, RefusedThreadsLowerTheWorkerCount)
{
    initIoLimits();
    std::vector<uint8_t> data = sampleData(3 << 20);
    std::vector<uint8_t> serial = deflateWith(data, 65536, 6, 1, kFullStream);
    for (int threads : { 0, 1, 2, 5 }) {
        SCOPED_TRACE(testing::Message() << threads << " of 8 threads started");
        MemoryByteSupport support;
        ThreadRefusingDeflate deflater(&support, 8, threads);
        ASSERT_TRUE(deflater.start());
        for (size_t done = 0; done < data.size(); done += 65536)
            ASSERT_TRUE(deflater.write(data.data() + done, std::min<size_t>(65536, data.size() - done)));
        ASSERT_TRUE(deflater.finish());
        EXPECT_TRUE(support.bytes == serial);
    }
}
