// The copy pump: bytes arrive whole and in order whatever the two streams
// take per call, left-over bytes and end texts are reported, a check drops
// the data, Escape asks (also while a compressed save deflates), -beep
// rings, the window waits as the mode says.
#include "program/actions/CopyStreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Allocation.h"
#include "foundation/PacingClock.h"
#include "foundation/UserMessages.h"
#include "imaging/streams/Flux.h"
#include "imaging/streams/Flux_ZLib.h"
#include "program/base/RunState.h"
#include "support/ChildProcess.h"
#include "support/MemoryByteSupport.h"
#include "support/ScriptedUserInterface.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

// A byte stream of scripted behaviour: as a source it produces length
// bytes of a pattern, at most chunk per read; as a destination it takes
// whole units only, and nothing once it holds limit bytes.
class ScriptedStream : public Flux
{
public:
    // A length of 0 suits a destination, which never reads; Flux is built as a byte stream.
    explicit ScriptedStream(uint64_t length = 0) : Flux(kKindBytes), length(length) {}

    // The remaining overrides return null or do nothing, so only the start, read, write and end
    // calls shape the copy. One counter serves both startRead and startWrite, whichever way the
    // stream is used.
    char* getDescription(int) override { return nullptr; }
    uint64_t getSize() override { return length; }
    uint64_t getPosition() override { return done; }
    const char* checkFileCreation(const char*, int) override { return nullptr; }
    const char* checkRestoreFiles(const StringArray&) override { return nullptr; }
    void fillHeader(EnTete::T_Header*, EnTete::T_RestoreLimits*) override {}
    void applyOptions() override {}
    void startRead() override { ++starts; }
    void startWrite() override { ++starts; }
    // Returns min(remaining, capacity, chunk) pattern bytes, continuing from done. For example,
    // length 100000 with chunk 1000 and a 1 MiB buffer gives 100 reads of 1000 bytes, then reads
    // of 0. Every capacity offered is recorded.
    uint64_t read(void* buffer, size_t capacity) override
    {
        ++reads;
        capacities.push_back(capacity);
        // Only the first buffer is checked for 4096-byte alignment; reads was already incremented,
        // so the first call sees 1.
        if ((reinterpret_cast<uintptr_t>(buffer) & 4095) != 0 && reads == 1)
            misaligned = true;
        uint64_t n = length - done;
        if (n > capacity)
            n = capacity;
        if (n > chunk)
            n = chunk;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < n; ++i)
            out[i] = patternByte(done + i);
        done += n;
        return n;
    }
    // Takes the smaller of n and the room left under limit, rounded down to whole units. With
    // limit 1048576, unit 512 and 1048000 bytes held, n = 700 leaves room 576, so 512 bytes are
    // taken. A short return is what the pump must handle.
    uint64_t write(const void* data, size_t n) override
    {
        uint64_t room = limit - received.size();
        uint64_t take = n < room ? n : room;
        take -= take % unit;
        const uint8_t* in = static_cast<const uint8_t*>(data);
        received.insert(received.end(), in, in + take);
        done += take;
        return take;
    }
    // Each end call is counted, and a fresh copy of endText is returned when one is set, null
    // otherwise.
    char* endRead() override { ++ends; return endText ? duplicateString(endText) : nullptr; }
    char* endWrite() override { ++ends; return endText ? duplicateString(endText) : nullptr; }
    uint64_t getMemoryNeeded() override { return memoryNeeded; }

    // The byte depends on the position, truncated to 8 bits: 0 gives 0, 1 gives 7, 251 gives 1758
    // mod 256 = 222. A lost, doubled or reordered byte therefore breaks samePattern.
    static uint8_t patternByte(uint64_t i) { return (uint8_t)(i * 7 + i / 251); }

    uint64_t length;
    uint64_t done = 0;
    // UINT64_MAX leaves reads uncapped and writes unlimited. A unit of 1 accepts any count.
    uint64_t chunk = UINT64_MAX;
    uint64_t unit = 1;
    uint64_t limit = UINT64_MAX;
    uint64_t memoryNeeded = 0;
    const char* endText = nullptr;
    std::vector<uint8_t> received;
    std::vector<size_t> capacities;
    int starts = 0;
    int ends = 0;
    int reads = 0;
    bool misaligned = false;
};

// Records whether the progress window was closed waiting for the user.
class PumpInterface : public ScriptedUserInterface
{
public:
    void closeProgress(bool wait) override
    {
        // The base still records the call before the wait flag is kept.
        ScriptedUserInterface::closeProgress(wait);
        closedWaiting.push_back(wait);
    }
    std::vector<bool> closedWaiting;
};

// A clock that the test moves: every read of it advances a step.
class SteppingClock : public PacingClock
{
public:
    // Each read moves time forward by step before returning it. A sleep advances time without
    // waiting, so pacing runs instantly.
    uint64_t milliseconds() override { return now += step; }
    void sleepMilliseconds(uint64_t count) override { now += count; }
    uint64_t now = 1000000;
    uint64_t step = 0;
};

class CopyStreamsTest : public ::testing::Test
{
protected:
    // The pump works on globals, so each test installs its interface, clears the warning flag and
    // restarts the progress tick. TearDown drops the stream pointers and the clock, which go out
    // of scope with the test.
    void SetUp() override
    {
        currentUserInterface = &ui;
        warningShown = false;
        resetProgressTick();
    }
    void TearDown() override
    {
        currentUserInterface = nullptr;
        sourceStream = nullptr;
        destinationStream = nullptr;
        warningShown = false;
        setPacingClock(nullptr);
    }
    bool run(ScriptedStream* source, ScriptedStream* destination)
    {
        sourceStream = source;
        destinationStream = destination;
        // copyStreams takes its streams from sourceStream and destinationStream, so both must be
        // set before the call.
        return copyStreams("Saving element", true);
    }

    PumpInterface ui;
};

bool samePattern(const std::vector<uint8_t>& bytes, uint64_t length)
{
    if (bytes.size() != length)
        return false;
    for (uint64_t i = 0; i < length; ++i)
        if (bytes[i] != ScriptedStream::patternByte(i))
            return false;
    return true;
}

}  // namespace

TEST_F(CopyStreamsTest, BytesArriveWholeAndInOrder)
{
    static const struct { const char* what; uint64_t length; uint64_t chunk; uint64_t unit; } cases[] = {
        { "one read", 100000, UINT64_MAX, 1 },
        { "small reads, sector writes", 3 * 1048576 + 4096 + 512, 1000, 512 },
        { "sector reads, odd unit", 2000000, 65536, 4000 },
        { "large unit", 1 << 20, UINT64_MAX, 65536 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedStream source(c.length);
        source.chunk = c.chunk;
        ScriptedStream destination;
        destination.unit = c.unit;
        // Whole units only: a length that ends inside one is left over.
        bool whole = c.length % c.unit == 0;
        EXPECT_EQ(run(&source, &destination), whole);
        // Whole units of the length arrive. For example, 3149824 bytes at 512 give 6152 units and
        // nothing left over.
        uint64_t expected = c.length - c.length % c.unit;
        EXPECT_TRUE(samePattern(destination.received, expected));
        EXPECT_FALSE(source.misaligned);
        EXPECT_EQ(source.starts, 1);
        EXPECT_EQ(destination.starts, 1);
        EXPECT_EQ(source.ends, 1);
        EXPECT_EQ(destination.ends, 1);
    }
}

TEST_F(CopyStreamsTest, BufferServesTheLargestNeed)
{
    ScriptedStream source(10);
    ScriptedStream destination;
    // The destination's 1 MiB need is the largest here, so the first buffer offered to the source
    // must be at least that large and a multiple of 4096.
    destination.memoryNeeded = 1 << 20;
    EXPECT_TRUE(run(&source, &destination));
    ASSERT_FALSE(source.capacities.empty());
    EXPECT_GE(source.capacities[0], (size_t)(1 << 20));
    EXPECT_EQ(source.capacities[0] % 4096, 0u);
}

TEST_F(CopyStreamsTest, ACheckReadsEverythingAndReportsOnlyTheSourceEnd)
{
    ScriptedStream source(5000000);
    source.chunk = 70000;
    source.endText = "Computed CRC is not equal to saved CRC.";
    // A null destination makes a check. The source is still read to its end, and its end text
    // alone is reported, which fails the copy.
    EXPECT_FALSE(run(&source, nullptr));
    EXPECT_EQ(source.done, 5000000u);
    EXPECT_EQ(source.ends, 1);
    EXPECT_EQ(ui.textsOf("openErrorMessage"),
              std::vector<std::string>{"Computed CRC is not equal to saved CRC."});
}

TEST_F(CopyStreamsTest, AnEmptySourceStillEndsBothStreams)
{
    // A source of zero bytes still opens and closes the progress window once and ends each stream
    // once.
    ScriptedStream source(0);
    ScriptedStream destination;
    EXPECT_TRUE(run(&source, &destination));
    EXPECT_EQ(source.ends, 1);
    EXPECT_EQ(destination.ends, 1);
    EXPECT_EQ(ui.count("openProgress"), 1u);
    EXPECT_EQ(ui.count("closeProgress"), 1u);
    EXPECT_EQ(ui.count("openErrorMessage"), 0u);
}

TEST_F(CopyStreamsTest, LeftOverBytesAreCountedAndTheSourceIsReadToItsEnd)
{
    // The destination (an element of 1 MiB) is smaller than the data.
    ScriptedStream source(10 * 1048576 + 77);
    ScriptedStream destination;
    destination.limit = 1048576;
    destination.unit = 512;
    EXPECT_FALSE(run(&source, &destination));
    EXPECT_EQ(source.done, source.length);
    EXPECT_TRUE(samePattern(destination.received, 1048576));
    std::vector<std::string> errors = ui.textsOf("openErrorMessage");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "All data seem not to have been written on destination\n"
                         "(9437261 bytes remaining).");
}

TEST_F(CopyStreamsTest, BothEndTextsAreShown)
{
    ScriptedStream source(1000);
    source.endText = "source end";
    ScriptedStream destination;
    destination.endText = "destination end";
    // Source text first, then destination text; either one fails the copy.
    EXPECT_FALSE(run(&source, &destination));
    EXPECT_EQ(ui.textsOf("openErrorMessage"),
              (std::vector<std::string>{"source end", "destination end"}));
}

TEST_F(CopyStreamsTest, AWarningOnTheWayFailsTheCopy)
{
    ScriptedStream source(1000);
    ScriptedStream destination;
    // A warning raised before the copy makes it fail even though every byte is written. SetUp
    // clears the flag so it does not carry over between tests.
    showProgressWarning("Sector 12 cannot be read.");
    EXPECT_FALSE(run(&source, &destination));
}

TEST_F(CopyStreamsTest, WindowWaitsAsTheModeSays)
{
    // Mode 0 never waits, mode 1 always waits, and mode 2 waits only when the copy fails.
    static const struct { int mode; bool fail; bool wait; } cases[] = {
        { 0, false, false }, { 0, true, false },
        { 1, false, true }, { 1, true, true },
        { 2, false, false }, { 2, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.fail ? " failing" : ""));
        ui.setRunSettings(false, false, c.mode);
        ui.closedWaiting.clear();
        ScriptedStream source(100);
        // An end text is what turns a case into a failure.
        source.endText = c.fail ? "bad" : nullptr;
        ScriptedStream destination;
        run(&source, &destination);
        ASSERT_EQ(ui.closedWaiting.size(), 1u);
        EXPECT_EQ(ui.closedWaiting[0], c.wait);
    }
}

TEST_F(CopyStreamsTest, EscapeAnsweredNoGoesOn)
{
    ScriptedStream source(1 << 20);
    source.chunk = 4096;
    ScriptedStream destination;
    // Queued Escape results are used in turn, one per poll: the first poll is quiet, the second
    // presses Escape, and the answer No lets the copy finish. The progress timer is paused for the
    // question and resumed once.
    ui.queueEscape(false);
    ui.queueEscape(true);
    ui.queueAnswer(false);
    EXPECT_TRUE(run(&source, &destination));
    EXPECT_TRUE(samePattern(destination.received, 1 << 20));
    EXPECT_EQ(ui.textsOf("openQuestion"),
              std::vector<std::string>{"If you cancel now, the backup/restore/copy will not be "
                                       "complete.\nDo you confirm cancel of execution?"});
    EXPECT_EQ(ui.count("pauseProgressTimer"), 1u);
    EXPECT_EQ(ui.count("resumeProgressTimer"), 1u);
}

TEST_F(CopyStreamsTest, EscapeConfirmedEndsWithStatus2)
{
    // Confirming ends the process with status 2, so the test runs in a child. The missing
    // "returned" shows that copyStreams never came back.
    ChildResult result = runInChild([this] {
        ScriptedStream source(1 << 20);
        source.chunk = 4096;
        ScriptedStream destination;
        ui.queueEscape(true);
        ui.queueAnswer(true);
        run(&source, &destination);
        printf("returned\n");
    });
    EXPECT_TRUE(result.exitedWith(2)) << describe(result);
    EXPECT_EQ(result.out.find("returned"), std::string::npos);
}

// Escape confirmed while workers still deflate blocks of a compressed
// save ends it as any save ends: status 2, nothing waited for.
TEST_F(CopyStreamsTest, EscapeConfirmedEndsACompressedSaveWithStatus2)
{
    ChildResult result = runInChild([this] {
        // 256 MiB in 1 MiB reads deflated at level 9 into memory. Escape arrives on the sixth poll
        // and is confirmed Yes while compression is still under way.
        ScriptedStream source(256 << 20);
        source.chunk = 1 << 20;
        Flux_ZLib destination(new MemoryByteSupport(), 9);
        for (int i = 0; i < 5; ++i)
            ui.queueEscape(false);
        ui.queueEscape(true);
        ui.queueAnswer(true);
        sourceStream = &source;
        destinationStream = &destination;
        copyStreams("Saving element", true);
        printf("returned\n");
    });
    EXPECT_TRUE(result.exitedWith(2)) << describe(result);
    EXPECT_EQ(result.out.find("returned"), std::string::npos);
}

TEST_F(CopyStreamsTest, PeriodicDoubleRingsOnlyWithBeep)
{
    SteppingClock clock;
    // Every tick is one second later. 101 rounds of two ticks span 202 seconds, which is about 13
    // double rings at 15-second intervals; the bounds allow 12 to 14.
    clock.step = 1000;   // every tick one second later
    setPacingClock(&clock);
    auto options = newTestOptions();
    currentOptions = options.get();
    // applyText returns an empty string when the options text is accepted.
    ASSERT_EQ(applyText(*options, "beep=15\n"), "");

    ScriptedStream source(100 * 4096);
    source.chunk = 4096;
    ScriptedStream destination;
    EXPECT_TRUE(run(&source, &destination));
    // 101 rounds of two ticks, one second each: a double ring every 15
    // seconds after the first tick, then the end ring.
    int periodic = ui.bells() - 1;
    EXPECT_GE(periodic, 2 * 12);
    EXPECT_LE(periodic, 2 * 14);
    // Periodic rings come in pairs, so their count is even.
    EXPECT_EQ(periodic % 2, 0);

    // With no options there is no periodic ring. The tick is reset so the second copy starts fresh
    // on the same stepping clock.
    currentOptions = nullptr;
    options.reset();
    ScriptedStream quiet(100 * 4096);
    quiet.chunk = 4096;
    ScriptedStream sink;
    int before = ui.bells();
    resetProgressTick();
    EXPECT_TRUE(run(&quiet, &sink));
    EXPECT_EQ(ui.bells() - before, 1);   // the end ring alone
}
