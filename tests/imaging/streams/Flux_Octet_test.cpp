// Tests of the plain byte stream and of reads at any offset through its
// restart points, over a byte support held in memory.
#include "imaging/streams/Flux_Octet.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "foundation/MemoryBudget.h"
#include "imaging/streams/FluxOctetState.h"
#include "imaging/streams/FluxOctetStateList.h"
#include "support/ChildProcess.h"
#include "support/MemoryByteSupport.h"

namespace {

// Byte i is i*7 + i/251, taken mod 256. The i/251 term breaks the 256-byte period of i*7; for
// example, byte 251 is 222 rather than 7*251 mod 256. A read from a wrong offset therefore shows
// as a mismatch instead of a repeat.
std::vector<uint8_t> counting(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return data;
}

// The fatal callback prints its code and text, then calls _exit(7), which skips destructors. Tests
// that reach it run inside a child and check for exit code 7 and the printed line.
void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

// A stream over 1000 known bytes with its restart-point list attached.
class RandomAccess : public testing::Test
{
protected:
    // Members are built in declaration order: data, list, support, then stream. The stream
    // therefore outlives neither its data nor its list. The constructor attaches the list before
    // startRead, which prepares the support and records a restart point at position 0.
    RandomAccess()
        : data(counting(1000)), support(new MemoryByteSupport(data)), stream(0, support)
    {
        stream.setFatalErrorCallback(printAndExit);
        stream.attachCheckpoints(&list, false);
        stream.startRead();
    }

    std::vector<uint8_t> readAt(uint64_t offset, size_t length)
    {
        std::vector<uint8_t> out(length);
        // The vector is cut to the count returned, so a short or empty read shows in its size.
        out.resize(list.readAt(offset, out.data(), length));
        return out;
    }

    std::vector<uint8_t> slice(size_t offset, size_t length)
    {
        return std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + length);
    }

    std::vector<uint8_t> data;
    FluxOctetStateList list;
    MemoryByteSupport* support;   // owned by the stream
    Flux_Octet stream;
};

}  // namespace

TEST(Flux_Octet, PassesBytesThroughAndMarksThemPlain)
{
    MemoryByteSupport* support = new MemoryByteSupport();
    Flux_Octet writer(0, support);
    EnTete::T_Header header;
    // The header is filled with 0xff first, so the checks show values that fillHeader actually
    // wrote.
    memset(&header, 0xff, sizeof(header));
    writer.fillHeader(&header, nullptr);
    EXPECT_EQ(0, header.compression);
    EXPECT_EQ(1000u, header.dataSize);   // the support's part

    std::vector<uint8_t> data = counting(300);
    writer.startWrite();
    EXPECT_EQ(100u, writer.write(data.data(), 100));
    EXPECT_EQ(200u, writer.write(data.data() + 100, 200));
    EXPECT_EQ(300u, writer.getStreamPosition());
    // A null result from endWrite means success; a failure would come back as text.
    EXPECT_EQ(nullptr, writer.endWrite());
    EXPECT_EQ(data, support->bytes);

    writer.startRead();
    std::vector<uint8_t> back(400);
    EXPECT_EQ(300u, writer.read(back.data(), back.size()));
    // Once all 300 bytes have been read, a further read returns 0.
    EXPECT_EQ(0u, writer.read(back.data(), back.size()));
    back.resize(300);
    EXPECT_EQ(data, back);
}

TEST(Flux_Octet, TextAtTheStartOfAPassIsFatal)
{
    class RefusingSupport : public MemoryByteSupport
    {
    public:
        // When the support's startRead returns text, the stream treats it as fatal with code 0, so
        // the test runs in a child process.
        char* startRead() override { return strdup("cannot start"); }
    };
    ChildResult result = runInChild([] {
        Flux_Octet stream(0, new RefusingSupport());
        stream.setFatalErrorCallback(printAndExit);
        stream.startRead();
    });
    EXPECT_TRUE(result.exitedWith(7)) << describe(result);
    EXPECT_EQ("fatal(0): cannot start\n", result.out);
}

TEST(Flux_Octet, SequentialModeWithoutListOnlyInformsTheSupport)
{
    MemoryByteSupport* support = new MemoryByteSupport();
    Flux_Octet stream(0, support);
    // Without a list, the checkpoint mode stays 0 and only the support is told.
    stream.setSequentialMode();
    EXPECT_EQ(0, stream.getCheckpointMode());
    EXPECT_TRUE(support->sequentialMode);
}

TEST(FluxOctetStateList, EachRecordedStateGivesItsMemoryBack)
{
    uint64_t before = memoryTaken;
    reserveMemory(100);
    Flux_Octet stream(0, new MemoryByteSupport());
    FluxOctetStateList list;
    // A state added before the list has an owner gives nothing back to the budget. Once the stream
    // owns the list, each state returns 24, taking 100 down to 76. A null state still takes a slot
    // but returns nothing.
    list.addCheckpoint(new FluxOctetState(0, 0));   // no owner yet
    EXPECT_EQ(before + 100, memoryTaken);
    list.owner = &stream;
    list.addCheckpoint(new FluxOctetState(5, 5));
    EXPECT_EQ(before + 100 - 24, memoryTaken);
    list.addCheckpoint(nullptr);                    // a failed copy
    EXPECT_EQ(2u, list.getSize());
    EXPECT_EQ(before + 76, memoryTaken);
    releaseMemory(76);
}

TEST(FluxOctetStateList, ReadsNothingWithoutARestartPoint)
{
    std::vector<uint8_t> out(10, 0xee);
    FluxOctetStateList empty;
    EXPECT_EQ(0u, empty.readAt(0, out.data(), out.size()));

    MemoryByteSupport* support = new MemoryByteSupport(counting(100));
    Flux_Octet stream(0, support);
    FluxOctetStateList list;
    list.owner = &stream;
    EXPECT_EQ(0u, list.readAt(0, out.data(), out.size()));
    list.addCheckpoint(new FluxOctetState(50, 50));
    // A read needs a restart point at or before its offset. Offset 49 comes before the only point,
    // at 50, so nothing is read and the support is never sought.
    EXPECT_EQ(0u, list.readAt(49, out.data(), out.size()));
    EXPECT_EQ(0, support->seeks);
    EXPECT_EQ(std::vector<uint8_t>(10, 0xee), out);
}

TEST_F(RandomAccess, AttachingPreparesTheSupportAndStartRecords)
{
    EXPECT_EQ(1, support->prepareCalls);
    EXPECT_EQ(1, stream.getCheckpointMode());
    EXPECT_EQ(&stream, list.owner);
    ASSERT_EQ(1u, list.getSize());
    EXPECT_EQ(0u, list[0]->streamPosition);
}

// Reads at other offsets during the main pass must put everything back. The stream and the support
// stay at 300, the mode stays 1, no copy stays kept and lastEnd is untouched, so the next pass
// read continues at byte 300.
TEST_F(RandomAccess, ReadDuringTheMainPassLeavesThePassWhereItWas)
{
    std::vector<uint8_t> head(300);
    ASSERT_EQ(300u, stream.read(head.data(), head.size()));

    EXPECT_EQ(slice(700, 50), readAt(700, 50));
    EXPECT_EQ(slice(10, 5), readAt(10, 5));
    EXPECT_EQ(300u, stream.getStreamPosition());
    EXPECT_EQ(300u, support->position);
    EXPECT_EQ(1, stream.getCheckpointMode());
    EXPECT_FALSE(stream.hasKeptCopy());
    EXPECT_EQ(0u, list.lastEnd);

    std::vector<uint8_t> next(100);
    ASSERT_EQ(100u, stream.read(next.data(), next.size()));
    EXPECT_EQ(slice(300, 100), next);
}

TEST_F(RandomAccess, ParkedStreamRefusesASecondPark)
{
    // keepCopy moves the mode from 1 to 2 and refuses while a copy is already kept. returnToCopy
    // moves it back and refuses when there is no copy.
    ASSERT_TRUE(stream.keepCopy());
    EXPECT_EQ(2, stream.getCheckpointMode());
    EXPECT_FALSE(stream.keepCopy());
    EXPECT_TRUE(stream.returnToCopy());
    EXPECT_EQ(1, stream.getCheckpointMode());
    EXPECT_FALSE(stream.returnToCopy());
}

TEST_F(RandomAccess, ConsecutiveReadsAfterThePassRestoreOnce)
{
    std::vector<uint8_t> all(1000);
    ASSERT_EQ(1000u, stream.read(all.data(), all.size()));
    // After the full pass, sequential mode on both the list and the stream gives mode 2 and tells
    // the support.
    list.sequential = true;
    stream.setSequentialMode();
    EXPECT_EQ(2, stream.getCheckpointMode());
    EXPECT_TRUE(support->sequentialMode);

    int seeks = support->seeks;
    EXPECT_EQ(slice(200, 100), readAt(200, 100));
    EXPECT_EQ(slice(300, 100), readAt(300, 100));
    // A read that starts where the previous one ended (200–300, then 300–400) costs one seek in
    // total.
    EXPECT_EQ(seeks + 1, support->seeks);
    // Jumping ahead to byte 999 costs one more seek.
    EXPECT_EQ(slice(999, 1), readAt(999, 1));       // the last byte
    EXPECT_EQ(seeks + 2, support->seeks);
    EXPECT_TRUE(readAt(1000, 10).empty());          // past the end
}
