// Reads at any offset of a compressed backup split in several files: the
// restart points lie a few MiB of compressed data apart, or many MiB of
// output apart where the data compress well, and every read, wherever it
// falls from them and from the read before, gives the bytes a sequential
// read gives; reads that walk the data in order replay nothing past their
// first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/MemoryBudget.h"
#include "host/TransferLimits.h"
#include "imaging/backup/EnTete.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxOctetState.h"
#include "imaging/streams/FluxOctetStateList.h"
#include "imaging/streams/Flux_ZLib.h"
#include "support/BackupSetFiles.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

const uint64_t MiB = 1 << 20;

void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

// Counts the bytes that reads replay on their way to their offset.
class ReplayCountingZLib : public Flux_ZLib
{
public:
    using Flux_ZLib::Flux_ZLib;
    void skipForward(uint64_t count) override
    {
        replayed += count;
        Flux_ZLib::skipForward(count);
    }
    uint64_t replayed = 0;
};

// Random stretches, which store as they are, around blocks of zeros that
// carry their number, which compress about 200 times: both spacings of the
// restart points show.
std::vector<uint8_t> backupData()
{
    std::mt19937 random(21);
    std::vector<uint8_t> data;
    auto addRandom = [&](uint64_t size) {
        for (uint64_t i = 0; i < size; ++i)
            data.push_back(static_cast<uint8_t>(random()));
    };
    addRandom(5 * MiB);
    for (uint32_t block = 0; block < 36 * MiB / 4096; ++block) {
        std::vector<uint8_t> bytes(4096, 0);
        for (int k = 0; k < 4; ++k)
            bytes[k] = static_cast<uint8_t>(block >> (8 * k));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    addRandom(5 * MiB + 12345);
    return data;
}

class RestartPointReads : public testing::Test
{
protected:
    RestartPointReads() : data(backupData())
    {
        initIoLimits();
        resetMountTable();
        driver = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(driver);
        testset::configure(driver->root() + "/set", 3000000);
        writeSet();
    }
    ~RestartPointReads() override
    {
        // The set keeps every file open for random reads until told.
        if (stream != nullptr)
            stream->closeAll();
        delete stream;
        resetMountTable();
        driver->release();
    }

    void writeSet()
    {
        Fichier* set = testset::createWritingSet(EnTete::kTypeWhole);
        ASSERT_NE(nullptr, set);
        Flux_ZLib writer(set, 6);
        writer.setFatalErrorCallback(printAndExit);
        EnTete::T_Header header;
        EnTete::T_RestoreLimits record;
        testset::makeElementHeader(EnTete::kTypeWhole, &header, &record);
        writer.fillHeader(&header, &record);
        set->setHeader(&header, &record);
        writer.startWrite();
        for (size_t done = 0; done < data.size(); done += MiB) {
            size_t length = std::min<size_t>(MiB, data.size() - done);
            ASSERT_EQ(length, writer.write(data.data() + done, length));
        }
        char* text = writer.endWrite();
        ASSERT_EQ(nullptr, text) << text;
    }

    // Opens the set, attaches the list and starts the main pass.
    void startPass()
    {
        Fichier* set = testset::openReadingSet();
        ASSERT_NE(nullptr, set);
        stream = new ReplayCountingZLib(set, 9);
        stream->setFatalErrorCallback(printAndExit);
        stream->attachCheckpoints(&list, false);
        ASSERT_GT(set->getKnownFileCount(), 3u);
        stream->startRead();
    }

    std::vector<uint8_t> readOn(size_t length)
    {
        std::vector<uint8_t> out(length);
        out.resize(stream->read(out.data(), length));
        return out;
    }

    std::vector<uint8_t> readAt(uint64_t offset, size_t length)
    {
        std::vector<uint8_t> out(length);
        out.resize(list.readAt(offset, out.data(), length));
        return out;
    }

    std::vector<uint8_t> slice(uint64_t offset, size_t length)
    {
        uint64_t end = std::min<uint64_t>(offset + length, data.size());
        return std::vector<uint8_t>(data.begin() + offset, data.begin() + end);
    }

    std::vector<uint8_t> data;
    ScratchDirectory scratch;
    ScratchHostDriver* driver;
    FluxOctetStateList list;
    ReplayCountingZLib* stream = nullptr;
};

}  // namespace

// Few points, each far from the one before in compressed data or in output.
// The budget holds those of the compressed spacing from the start; a point
// beyond them takes its own share, so that the memory taken ends where the
// reservation left it, without a point's share given back twice.
TEST_F(RestartPointReads, PointsLieFarApartAndAreBudgeted)
{
    reserveMemory(MiB);   // another buffer's share, which must stay taken
    uint64_t before = memoryTaken;
    startPass();
    uint64_t span = stream->getCheckpointInterval() * stream->getBufferSize();
    uint64_t total = stream->getSupport()->getDataSize();
    uint64_t expected = (total + span - 1) / span + 1;
    EXPECT_EQ(before + 40072 * (expected - 1), memoryTaken);   // the first one is taken
    ASSERT_EQ(data, readOn(data.size() + 1));
    ASSERT_GT(list.getSize(), expected);
    EXPECT_EQ(before, memoryTaken);
    releaseMemory(MiB);
    ASSERT_GT(total, 8 * MiB);
    bool byInput = false, byOutput = false;
    for (size_t i = 1; i < list.getSize(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        uint64_t input = list[i]->supportPosition - list[i - 1]->supportPosition;
        uint64_t output = list[i]->streamPosition - list[i - 1]->streamPosition;
        EXPECT_TRUE(input >= 4 * MiB || output >= 16 * MiB) << input << " " << output;
        byInput = byInput || input >= 4 * MiB;
        byOutput = byOutput || (input < 4 * MiB && output >= 16 * MiB);
    }
    EXPECT_TRUE(byInput);
    EXPECT_TRUE(byOutput);
    EXPECT_LE(list.getSize(), 8u);
}

// During the pass each read parks the stream; after it, the stream goes on
// from the last read, forward over no point, or restarts from one. Reads
// at, just before and just after each point, between points, over the
// ends of the files and of the data, in an order that mixes all three.
TEST_F(RestartPointReads, ReadsAtAnyOffsetMatchASequentialRead)
{
    startPass();
    const size_t passed = 20 * MiB;
    ASSERT_EQ(slice(0, passed), readOn(passed));
    static const struct { uint64_t offset; size_t length; } parked[] = {
        { 0, 100 }, { 5 * MiB - 10, 20 }, { passed - 1, 1 }, { 3 * MiB, 3 * MiB }, { 1000, 10 },
    };
    for (const auto& c : parked) {
        SCOPED_TRACE(testing::Message() << "during the pass at " << c.offset);
        EXPECT_EQ(slice(c.offset, c.length), readAt(c.offset, c.length));
    }
    ASSERT_EQ(slice(passed, data.size()), readOn(data.size()));
    EXPECT_EQ(nullptr, stream->endRead());
    list.sequential = true;
    stream->setSequentialMode();

    std::vector<uint64_t> offsets = { 0, 1, data.size() - 1, 41 * MiB, 5 * MiB + 7 };
    for (size_t i = 0; i < list.getSize(); ++i) {
        uint64_t at = list[i]->streamPosition;
        uint64_t next = i + 1 < list.getSize() ? list[i + 1]->streamPosition : data.size();
        for (uint64_t offset : { at - (at > 0), at, at + 1, (at + next) / 2, next - 4096 })
            offsets.push_back(offset);
    }
    std::mt19937 random(5);
    std::shuffle(offsets.begin(), offsets.end(), random);
    for (uint64_t offset : offsets) {
        SCOPED_TRACE(testing::Message() << "at " << offset);
        size_t length = 1000 + random() % 300000;
        ASSERT_EQ(slice(offset, length), readAt(offset, length));
        // Just after it, a little further on, and back: going on, going
        // forward, restarting.
        uint64_t after = offset + length;
        if (after < data.size()) {
            ASSERT_EQ(slice(after, 512), readAt(after, 512));
            ASSERT_EQ(slice(after + 70000, 512), readAt(after + 70000, 512));
        }
        ASSERT_EQ(slice(offset / 2, 4096), readAt(offset / 2, 4096));
    }
    // Long reads over several files of the set.
    EXPECT_EQ(slice(100, 12 * MiB), readAt(100, 12 * MiB));
    EXPECT_EQ(slice(39 * MiB, 8 * MiB), readAt(39 * MiB, 8 * MiB));
    EXPECT_TRUE(readAt(data.size(), 10).empty());
}

// Walks side by side, window by window, as the FAT driver reads the copies
// of a FAT: each read goes on from where the walk's read before ended, so
// that only the first read of each walk replays anything, during the pass
// and after it, far as the walks lie above the restart points.
TEST_F(RestartPointReads, WalksSideBySideGoOnWhereEachEnded)
{
    startPass();
    const size_t passed = 40 * MiB;
    ASSERT_EQ(slice(0, passed), readOn(passed));
    static const uint64_t starts[] = { 7 * MiB + 100, 13 * MiB + 3, 30 * MiB + 4097 };
    const size_t window = 7680;
    auto walk = [&](const char* when) {
        SCOPED_TRACE(when);
        uint64_t before = stream->replayed;
        for (uint64_t start : starts)
            ASSERT_EQ(slice(start, window), readAt(start, window));
        uint64_t firstReads = stream->replayed - before;
        EXPECT_GT(firstReads, 2 * MiB);
        for (uint64_t step = 1; step < 200; ++step) {
            for (uint64_t start : starts) {
                SCOPED_TRACE(testing::Message() << "step " << step << " of the walk from " << start);
                ASSERT_EQ(slice(start + step * window, window), readAt(start + step * window, window));
            }
        }
        EXPECT_EQ(firstReads, stream->replayed - before);
    };
    walk("during the pass");
    ASSERT_EQ(slice(passed, data.size()), readOn(data.size()));
    EXPECT_EQ(nullptr, stream->endRead());
    list.sequential = true;
    stream->setSequentialMode();
    walk("after the pass");
}
