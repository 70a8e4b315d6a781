// Tests of the compressed stream: its data checked by python's zlib, the
// 2147483647-byte stream boundary, damaged data, and reads at any offset
// through restart points.
#include "imaging/streams/Flux_ZLib.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/MemoryBudget.h"
#include "host/TransferLimits.h"
#include "imaging/streams/FluxOctetState.h"
#include "imaging/streams/FluxOctetStateList.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/MemoryByteSupport.h"
#include "support/TestPaths.h"

namespace {

const uint64_t kFullStream = 2147483647;

// Runs of repeated bytes between random ones: compressible, yet every
// part differs.
std::vector<uint8_t> mixedData(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    size_t i = 0;
    while (i < size) {
        size_t run = random() % 300;
        uint8_t value = static_cast<uint8_t>(random());
        bool repeated = random() % 2 == 0;
        for (size_t k = 0; k < run && i < size; ++k, ++i)
            data[i] = repeated ? value : static_cast<uint8_t>(random());
    }
    return data;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// What python's zlib finds in a compressed data stream, compared with the
// original (a file, or "--zeros N").
std::string pythonReading(const ScratchDirectory& scratch, const std::vector<uint8_t>& stored,
                          const std::string& original)
{
    std::string path = scratch.file("stored.z");
    writeFile(path, stored);
    std::string script = std::string(sourceDirectory()) + "/tests/imaging/streams/zlib_streams.py";
    return commandOutput("python3 " + shellQuote(script) + " " + shellQuote(path) + " " + original);
}

std::vector<uint8_t> compress(const std::vector<uint8_t>& data, size_t piece, int level)
{
    MemoryByteSupport* support = new MemoryByteSupport();
    Flux_ZLib stream(support, level);
    stream.startWrite();
    for (size_t done = 0; done < data.size();) {
        size_t length = std::min(piece, data.size() - done);
        EXPECT_EQ(length, stream.write(data.data() + done, length));
        done += length;
    }
    EXPECT_EQ(nullptr, stream.endWrite());
    return support->bytes;
}

std::vector<uint8_t> decompress(const std::vector<uint8_t>& stored, size_t piece)
{
    Flux_ZLib stream(new MemoryByteSupport(stored), 9);
    stream.startRead();
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(piece);
    uint64_t count;
    while ((count = stream.read(buffer.data(), buffer.size())) > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + count);
    EXPECT_EQ(nullptr, stream.endRead());
    return out;
}

void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

// Reads the stored data to their end in a child; what it prints tells how
// the reading ended.
ChildResult readInChild(const std::vector<uint8_t>& stored)
{
    return runInChild([stored] {
        Flux_ZLib stream(new MemoryByteSupport(stored), 9);
        stream.setFatalErrorCallback(printAndExit);
        stream.startRead();
        std::vector<uint8_t> buffer(65536);
        uint64_t total = 0;
        uint64_t count;
        while ((count = stream.read(buffer.data(), buffer.size())) > 0)
            total += count;
        printf("read %llu\n", (unsigned long long)total);
    });
}

}  // namespace

TEST(Flux_ZLib, WritesZlibDataThatPythonReads)
{
    initIoLimits();
    ScratchDirectory scratch;
    static const struct { size_t size; size_t writePiece; size_t readPiece; int level; } cases[] = {
        { 3 << 20, 1000, 65536, 1 },
        { 3 << 20, 65536, 4097, 6 },
        { 3 << 20, 3 << 20, 3 << 20, 9 },
        { 100000, 7, 1, 9 },    // tiny writes and reads
        { 0, 1, 100, 6 },       // no data: one empty zlib stream
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes written by " << c.writePiece
                                        << ", read by " << c.readPiece << ", level " << c.level);
        std::vector<uint8_t> data = mixedData(c.size, 1);
        writeFile(scratch.file("original"), data);
        std::vector<uint8_t> stored = compress(data, c.writePiece, c.level);
        EXPECT_EQ("stream " + std::to_string(c.size) + " " + std::to_string(stored.size()) + "\nmatch\n",
                  pythonReading(scratch, stored, scratch.file("original")));
        EXPECT_EQ(data, decompress(stored, c.readPiece));
    }
}

TEST(Flux_ZLib, MarksItsDataCompressed)
{
    MemoryByteSupport* support = new MemoryByteSupport();
    Flux_ZLib stream(support, 9);
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    stream.fillHeader(&header, nullptr);
    EXPECT_EQ(1, header.compression);
    EXPECT_EQ(1000u, header.dataSize);
}

// A second start while a zlib stream is active is refused.
TEST(Flux_ZLib, StartsOnlyOnce)
{
    initIoLimits();
    std::vector<uint8_t> stored = compress(mixedData(1000, 2), 1000, 6);
    ChildResult reading = runInChild([stored] {
        Flux_ZLib stream(new MemoryByteSupport(stored), 9);
        stream.setFatalErrorCallback(printAndExit);
        stream.startRead();
        stream.startRead();
    });
    EXPECT_EQ("fatal(2): Error when initializing inflating algorithm.\n", reading.out);
    ChildResult writing = runInChild([] {
        Flux_ZLib stream(new MemoryByteSupport(), 9);
        stream.setFatalErrorCallback(printAndExit);
        stream.startWrite();
        stream.startWrite();
    });
    EXPECT_EQ("fatal(2): Error when initializing deflating algorithm.\n", writing.out);
}

// The progress of a reading stream counts the compressed bytes consumed,
// not those read ahead into the buffer.
TEST(Flux_ZLib, PositionLeavesOutInputReadAhead)
{
    initIoLimits();
    std::vector<uint8_t> data = mixedData(2 << 20, 5);
    MemoryByteSupport* support = new MemoryByteSupport(compress(data, 1 << 20, 6));
    Flux_ZLib stream(support, 9);
    stream.startRead();
    std::vector<uint8_t> head(1000);
    ASSERT_EQ(1000u, stream.read(head.data(), head.size()));
    EXPECT_GT(stream.getPosition(), 0u);
    EXPECT_LT(stream.getPosition(), 100000u);
    EXPECT_GT(support->getFilePosition(), 100000u);
    std::vector<uint8_t> rest(3 << 20);
    EXPECT_EQ(data.size() - 1000, stream.read(rest.data(), rest.size()));
    EXPECT_EQ(support->bytes.size(), stream.getPosition());
}

// Damaged data never come out as data: the read stops the program with
// "Error when inflating data.", and with zlib's own words when it has some.
TEST(Flux_ZLib, DamagedDataStopTheRead)
{
    initIoLimits();
    const std::vector<uint8_t> good = compress(mixedData(200000, 2), 65536, 6);
    const std::string plain = "fatal(2): Error when inflating data.\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        std::string out;
    };
    std::vector<Case> cases;
    cases.push_back({ "intact", good, "read 200000\n" });
    cases.push_back({ "cut inside the stream", std::vector<uint8_t>(good.begin(), good.end() - 10), plain });
    cases.push_back({ "no data at all", std::vector<uint8_t>(), plain });
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    cases.push_back({ "a byte after the last stream", trailing, plain });
    std::vector<uint8_t> twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    cases.push_back({ "a stream after a short one", twice, plain });
    std::vector<uint8_t> check = good;
    check.back() ^= 0x01;
    cases.push_back({ "bad check value", check,
                      "fatal(2): Error when inflating data:\nincorrect data check\n\n" });
    std::vector<uint8_t> wrapper = good;
    wrapper[0] ^= 0x01;
    cases.push_back({ "bad zlib header", wrapper,
                      "fatal(2): Error when inflating data:\nincorrect header check\n\n" });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = readInChild(c.stored);
        EXPECT_EQ(c.out, result.out) << describe(result);
    }
}

namespace {

// A compressed stream of 6 MiB read with its restart-point list attached:
// with much free memory the buffer shrinks to 128 KiB and the restart
// points split the compressed data in two.
class CompressedRandomAccess : public testing::Test
{
protected:
    CompressedRandomAccess()
    {
        initIoLimits();
        data = mixedData(6 << 20, 3);
        support = new MemoryByteSupport(compress(data, 1 << 20, 6));
        stream = new Flux_ZLib(support, 9);
        stream->setFatalErrorCallback(printAndExit);
        stream->attachCheckpoints(&list, false);
        stream->startRead();
    }
    ~CompressedRandomAccess() override { delete stream; }

    std::vector<uint8_t> readAt(uint64_t offset, size_t length)
    {
        std::vector<uint8_t> out(length);
        out.resize(list.readAt(offset, out.data(), length));
        return out;
    }

    std::vector<uint8_t> slice(size_t offset, size_t length)
    {
        return std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + length);
    }

    std::vector<uint8_t> readOn(size_t length)
    {
        std::vector<uint8_t> out(length);
        out.resize(stream->read(out.data(), length));
        return out;
    }

    std::vector<uint8_t> data;
    FluxOctetStateList list;
    MemoryByteSupport* support;   // owned by the stream
    Flux_ZLib* stream;
};

}  // namespace

TEST_F(CompressedRandomAccess, MainPassGoesOnExactlyAfterOutOfOrderReads)
{
    EXPECT_EQ(131072u, stream->getBufferSize());
    ASSERT_EQ(slice(0, 4 << 20), readOn(4 << 20));
    uint64_t supportAt = support->position;
    size_t points = list.getSize();
    ASSERT_GT(points, 1u);

    EXPECT_EQ(slice(100, 50), readAt(100, 50));
    EXPECT_EQ(slice(3 << 20, 70000), readAt(3 << 20, 70000));
    EXPECT_EQ(slice((6 << 20) - 1, 1), readAt((6 << 20) - 1, 1));
    EXPECT_EQ(uint64_t(4) << 20, stream->getStreamPosition());
    EXPECT_EQ(supportAt, support->position);
    EXPECT_EQ(points, list.getSize());   // no restart point from a parked read

    EXPECT_EQ(slice(4 << 20, 2 << 20), readOn(2 << 20));
    EXPECT_TRUE(readOn(10).empty());
    EXPECT_EQ(nullptr, stream->endRead());
}

// Room for the restart points is taken from the memory budget up front;
// each point recorded gives its share back.
TEST(Flux_ZLib, RestartPointsAreBudgeted)
{
    initIoLimits();
    std::vector<uint8_t> data = mixedData(6 << 20, 3);
    MemoryByteSupport* support = new MemoryByteSupport(compress(data, 1 << 20, 6));
    uint64_t total = support->bytes.size();
    Flux_ZLib stream(support, 9);
    FluxOctetStateList list;
    stream.attachCheckpoints(&list, false);
    uint64_t before = memoryTaken;
    stream.startRead();
    uint64_t span = stream.getCheckpointInterval() * stream.getBufferSize();
    uint64_t expected = (total + span - 1) / span + 1;
    EXPECT_EQ(before + 40072 * (expected - 1), memoryTaken);
    std::vector<uint8_t> all(7 << 20);
    ASSERT_EQ(data.size(), stream.read(all.data(), all.size()));
    EXPECT_LE(list.getSize(), expected);
    EXPECT_EQ(before + 40072 * (expected - list.getSize()), memoryTaken);
    releaseMemory(40072 * (expected - list.getSize()));
}

// With almost no memory the restart points still split the data in two
// at least.
TEST(Flux_ZLib, LittleMemoryStillGivesTwoRestartSpans)
{
    initIoLimits();
    std::vector<uint8_t> data = mixedData(6 << 20, 3);
    MemoryByteSupport* support = new MemoryByteSupport(compress(data, 1 << 20, 6));
    uint64_t total = support->bytes.size();
    Flux_ZLib stream(support, 9);
    stream.setFatalErrorCallback(printAndExit);
    FluxOctetStateList list;
    stream.attachCheckpoints(&list, false);
    uint64_t before = memoryTaken;
    setMemoryLimit(100000);
    stream.startRead();
    setMemoryLimit(~uint64_t(0));
    EXPECT_EQ(131072u, stream.getBufferSize());
    EXPECT_EQ((total / 2 + 131071) / 131072, stream.getCheckpointInterval());
    std::vector<uint8_t> all(7 << 20);
    ASSERT_EQ(data.size(), stream.read(all.data(), all.size()));
    EXPECT_GE(list.getSize(), 2u);
    list.sequential = true;
    stream.setSequentialMode();
    std::vector<uint8_t> piece(1000);
    ASSERT_EQ(1000u, list.readAt(5000000, piece.data(), piece.size()));
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + 5000000));
    releaseMemory(memoryTaken - before);
}

TEST_F(CompressedRandomAccess, ReadsAfterThePassMatchTheData)
{
    ASSERT_EQ(data, readOn(7 << 20));
    EXPECT_EQ(nullptr, stream->endRead());   // the decompressor stays
    list.sequential = true;
    stream->setSequentialMode();

    for (size_t i = 0; i < list.getSize(); i += 5) {
        uint64_t at = list[i]->streamPosition;
        SCOPED_TRACE(testing::Message() << "restart point at " << at);
        ASSERT_LT(at, data.size());
        size_t length = std::min<size_t>(300000, data.size() - at);
        EXPECT_EQ(slice(at, length), readAt(at, length));
    }
    EXPECT_EQ(slice(12345, 400000), readAt(12345, 400000));
    EXPECT_EQ(slice(412345, 1000), readAt(412345, 1000));   // goes on from there
    EXPECT_EQ(slice(data.size() - 1, 1), readAt(data.size() - 1, 100));
    EXPECT_TRUE(readAt(data.size(), 100).empty());
}

// The streams hold exactly 2147483647 bytes but the last; the last may
// hold none. Zeros at level 1 keep this quick; a checkpoint list keeps
// the buffers at 128 KiB, and reads cut just before the end of the first
// stream put its check value across two refills, or whole at the start of
// the next one. Each cut read goes through both streams with ordinary
// refills everywhere else: an uncut read would show nothing more.
TEST(Flux_ZLib, FullStreamsEndAt2147483647Bytes)
{
    initIoLimits();
    ScratchDirectory scratch;
    static const struct { uint64_t size; uint64_t lastStream; } cases[] = {
        { kFullStream, 0 },
        { kFullStream + 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " zero bytes");
        std::vector<uint8_t> zeros((4 << 20) + 1, 0);
        MemoryByteSupport* written = new MemoryByteSupport();
        Flux_ZLib writer(written, 1);
        writer.startWrite();
        for (uint64_t done = 0; done < c.size;) {
            size_t length = static_cast<size_t>(std::min<uint64_t>(zeros.size(), c.size - done));
            ASSERT_EQ(length, writer.write(zeros.data(), length));
            done += length;
        }
        ASSERT_EQ(nullptr, writer.endWrite());
        const std::vector<uint8_t>& stored = written->bytes;

        std::string found = pythonReading(scratch, stored, "--zeros " + std::to_string(c.size));
        unsigned long long size1, end1, size2, end2;
        char result[16];
        ASSERT_EQ(5, sscanf(found.c_str(), "stream %llu %llu\nstream %llu %llu\n%15s", &size1, &end1,
                            &size2, &end2, result)) << found;
        EXPECT_EQ(kFullStream, size1);
        EXPECT_EQ(c.lastStream, size2);
        EXPECT_EQ(stored.size(), end2);
        EXPECT_STREQ("match", result) << found;

        for (uint64_t cut : std::vector<uint64_t>{ end1 - 2, end1 - 5 }) {
            SCOPED_TRACE(testing::Message() << "reads cut at " << cut);
            MemoryByteSupport* support = new MemoryByteSupport(stored);
            support->cutReadsAt(cut);
            Flux_ZLib reader(support, 9);
            FluxOctetStateList list;
            reader.attachCheckpoints(&list, false);
            reader.startRead();
            ASSERT_EQ(131072u, reader.getBufferSize());
            std::vector<uint8_t> buffer(zeros.size() - 4096);
            uint64_t total = 0;
            uint64_t count;
            bool allZero = true;
            while ((count = reader.read(buffer.data(), buffer.size())) > 0) {
                allZero = allZero && memcmp(buffer.data(), zeros.data(), static_cast<size_t>(count)) == 0;
                total += count;
            }
            EXPECT_EQ(c.size, total);
            EXPECT_TRUE(allZero);
            EXPECT_EQ(nullptr, reader.endRead());

            // Reads across the boundary: from a restart point, going forward
            // from the read before, and again after a read further back.
            list.sequential = true;
            reader.setSequentialMode();
            static const struct { uint64_t before; size_t length; } reads[] = {
                { 10, 20 }, { 100, 50 }, { 10, 20 }, { 5000000, 10 }, { 10, 20 },
            };
            for (const auto& r : reads) {
                SCOPED_TRACE(testing::Message() << r.before << " bytes before the boundary");
                std::vector<uint8_t> around(r.length, 0xee);
                uint64_t at = kFullStream - r.before;
                uint64_t expected = std::min<uint64_t>(r.length, c.size - at);
                EXPECT_EQ(expected, list.readAt(at, around.data(), around.size()));
                EXPECT_EQ(0, memcmp(around.data(), zeros.data(), static_cast<size_t>(expected)));
            }
        }
    }
}
