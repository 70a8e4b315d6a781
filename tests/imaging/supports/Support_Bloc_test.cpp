// Checked transfers, windows, CHS conversions, identities, names and texts
// of the block support, on the in-memory test support.
#include "imaging/supports/Support_Bloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "host/TransferLimits.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/MemorySupport.h"

namespace {

// Drives Support_Bloc through MemorySupport, an in-memory support whose sectors hold a per-sector
// pattern, and checks both the bytes that land in buffers or sectors and the list of transfers the
// support records. The fixture builds supports, fills them with the pattern and releases them
// after each test, while SetUp fixes the transfer size and empties the shared ErrorLog so each
// test sees only its own messages. Checked reads and writes are tested for splitting into pieces,
// retries around failing sectors, bounds and windows that must not wrap, and remapping. Other
// tests cover CHS conversion, open and close counting, stream rules, identities, names, paths and
// texts; tests outside the fixture create and release their supports by hand.
typedef MemorySupport::Transfer Transfer;

// Sector size of every support made here; buffers and offsets below are sector counts multiplied
// by it.
const uint16_t kSector = 512;

// A support of the given size filled with the pattern, released at the end.
class SupportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initIoLimits();   // 128 sectors of 512 bytes per transfer
        // The error log is shared by all tests, so it is emptied before each one; message counts
        // below would otherwise include earlier tests' messages.
        ErrorLog::texts().clear();
    }
    void TearDown() override
    {
        // Only supports built through make or makeChs are released here; tests that call new
        // themselves must release their support by hand.
        for (MemorySupport* s : made)
            s->release(0);
    }
    MemorySupport* make(uint64_t sectors)
    {
        MemorySupport* s = new MemorySupport(sectors, kSector);
        // Each sector gets the pattern of its own number, so holdsSector can later tell which
        // sector's data ended up where.
        s->fillPattern();
        made.push_back(s);
        return s;
    }
    MemorySupport* makeChs(uint64_t spt, uint64_t heads, uint64_t cylinders)
    {
        // The sector count is the full geometry, spt × heads × cylinders, so every CHS triple of
        // the geometry maps to a real sector.
        MemorySupport* s =
            new MemorySupport(spt * heads * cylinders, kSector, spt, heads, cylinders, true);
        s->fillPattern();
        made.push_back(s);
        return s;
    }

    std::vector<MemorySupport*> made;
};

// Whether the sector in buf holds the pattern of sector n.
bool holdsSector(const unsigned char* buf, uint64_t n)
{
    // Compares every byte against the pattern of sector n, so data read from the wrong sector, or
    // left over from the 0x55 fill, fails.
    for (size_t i = 0; i < kSector; ++i)
        if (buf[i] != MemorySupport::patternByte(n, i))
            return false;
    return true;
}

bool allBytes(const unsigned char* buf, size_t n, unsigned char value)
{
    // True for n == 0, which lets callers check an empty range without a special case.
    for (size_t i = 0; i < n; ++i)
        if (buf[i] != value)
            return false;
    return true;
}

}  // namespace

// One bad sector inside the first of two 128-sector transfers.
// A bad sector inside a large piece: the piece fails, its sectors are
// retried one by one, and the next piece is read whole.
TEST_F(SupportTest, BadSectorWithCallbackIsReportedOnceAndTheRestIsRead)
{
    // With the limits set in SetUp this is 128, so the support has 300 sectors and the read covers
    // 256 of them.
    const uint32_t piece = sectorsPerTransfer(kSector);
    MemorySupport* s = make(2 * piece + 44);
    s->failRead(50);
    // The 0x55 fill shows which parts of the buffer the read never touched.
    std::vector<unsigned char> buf(2 * piece * kSector, 0x55);

    // The read still fails overall: one bad sector is enough, even though the callback lets it
    // carry on.
    EXPECT_FALSE(s->readSectorsChecked(0, 2 * piece, buf.data(), ErrorLog::record));

    ASSERT_EQ(ErrorLog::texts().size(), 1u);
    EXPECT_EQ(ErrorLog::texts()[0], "Error when reading sector 50.");
    // Every sector except the bad one must hold its own pattern, including the whole second piece
    // read after the retries.
    for (uint64_t n = 0; n < 2 * piece; ++n) {
        if (n != 50) {
            EXPECT_TRUE(holdsSector(&buf[n * kSector], n)) << "sector " << n;
        }
    }
    // The failed transfer, its single-sector retries, the second one.
    ASSERT_EQ(s->transfers.size(), 1u + piece + 1u);
    // The first transfer asks for the whole 128-sector piece and fails because it contains sector
    // 50.
    EXPECT_EQ(s->transfers.front(), (Transfer{ false, 0, piece }));
    // Index 0 is the failed piece and index 1 retries sector 0, so index 51 is the single-sector
    // retry of sector 50.
    EXPECT_EQ(s->transfers[51], (Transfer{ false, 50, 1 }));
    // After the 128 retries the second piece, sectors 128 to 255, is read in one transfer.
    EXPECT_EQ(s->transfers.back(), (Transfer{ false, piece, piece }));
}

TEST_F(SupportTest, BadSectorWithoutCallbackZeroesTheRestOfItsTransferAndStops)
{
    const uint32_t piece = sectorsPerTransfer(kSector);
    MemorySupport* s = make(2 * piece + 44);
    s->failRead(50);
    std::vector<unsigned char> buf(2 * piece * kSector, 0x55);

    // Without a callback the first bad sector ends the whole read.
    EXPECT_FALSE(s->readSectorsChecked(0, 2 * piece, buf.data(), nullptr));

    for (uint64_t n = 0; n < 50; ++n)
        EXPECT_TRUE(holdsSector(&buf[n * kSector], n)) << "sector " << n;
    // Sectors 50 to 127, the rest of the failed piece, are zeroed: 78 sectors of 512 bytes.
    EXPECT_TRUE(allBytes(&buf[50 * kSector], (piece - 50) * kSector, 0));
    // Nothing after the failed transfer was read or touched.
    EXPECT_TRUE(allBytes(&buf[piece * kSector], piece * kSector, 0x55));
    // The retry of sector 50 is the last transfer; no retry past it and no second piece.
    EXPECT_EQ(s->transfers.back(), (Transfer{ false, 50, 1 }));
    // No transfer starts in the second piece, so nothing at or after sector 128 was asked for.
    for (const Transfer& t : s->transfers)
        EXPECT_LT(t.first, piece);
}

TEST_F(SupportTest, BadSectorWithoutRetriesFailsTheWholeReadSilently)
{
    MemorySupport* s = make(300);
    s->failRead(50);
    // With retries off, the run is not cut into 128-sector pieces, so the 256 sectors go in one
    // transfer.
    s->setRetry(false);
    std::vector<unsigned char> buf(256 * kSector);

    EXPECT_FALSE(s->readSectorsChecked(0, 256, buf.data(), ErrorLog::record));

    // With retries off the callback gets no message, even though one was given.
    EXPECT_TRUE(ErrorLog::texts().empty());
    ASSERT_EQ(s->transfers.size(), 1u);
    EXPECT_EQ(s->transfers[0], (Transfer{ false, 0, 256 }));
}

// Writes never stop at a bad sector: every other sector is written.
TEST_F(SupportTest, WriteRetriesRunToTheEndOfTheTransfer)
{
    static const struct
    {
        // Whether a callback is passed to the write.
        bool callback;
        // How many messages the callback should have logged.
        size_t messages;
    } cases[] = { { true, 2 }, { false, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback ? "with callback" : "without callback");
        // Each case starts from an empty log, since both run in the same test.
        ErrorLog::texts().clear();
        MemorySupport* s = make(200);
        s->failWrite(5);
        s->failWrite(9);
        std::vector<unsigned char> data(20 * kSector, 0xA7);

        // A failing sector makes the result false, but unlike a read without callback the write
        // goes on in both cases.
        EXPECT_FALSE(s->writeSectorsChecked(0, 20, data.data(),
                                            c.callback ? ErrorLog::record : nullptr, true));

        // Two messages with the callback, one per bad sector; none without it.
        ASSERT_EQ(ErrorLog::texts().size(), c.messages);
        if (c.messages != 0) {
            EXPECT_EQ(ErrorLog::texts()[0], "Error when writing sector 5.");
            EXPECT_EQ(ErrorLog::texts()[1], "Error when writing sector 9.");
        }
        for (uint64_t n = 0; n < 20; ++n) {
            bool bad = n == 5 || n == 9;
            // Sectors 5 and 9 keep their old pattern; every other sector of 0 to 19 holds the
            // written 0xA7.
            EXPECT_EQ(allBytes(s->sectorData(n), kSector, 0xA7), !bad) << "sector " << n;
        }
        // Sector 20 lies just past the write and must keep its pattern.
        EXPECT_TRUE(holdsSector(s->sectorData(20), 20));
    }
}

// A destination that takes no write (a pulled disk) is given up after a
// mebibyte of sectors failed in a row, with the first few warned one by
// one; a run of bad sectors that ends is warned the same way and
// summed up, and the destination goes on.
TEST_F(SupportTest, ADestinationThatTakesNoWriteIsGivenUpAfterAMebibyte)
{
    // Number of failures in a row that each get their own message before later ones are summed up.
    const uint64_t warned = Support_Bloc::kWarnedFailuresInRow;
    MemorySupport* dead = make(4096);
    // Every sector of this support fails on write, like a disk that has gone away.
    for (uint64_t n = 0; n < 4096; ++n)
        dead->failWrite(n);
    std::vector<unsigned char> data(128 * kSector, 0xA7);
    uint64_t written = 0;
    // deadDestinationText returns a newly allocated text once the support has been given up, or
    // null before; the text must be freed.
    auto givenUp = [dead]() {
        char* text = dead->deadDestinationText();
        bool given = text != nullptr;
        free(text);
        return given;
    };
    // Writes go on in 128-sector calls until the support is given up, so written ends at the first
    // multiple of 128 sectors at which it was given up.
    while (written < 4096 && !givenUp()) {
        EXPECT_FALSE(dead->writeSectorsChecked(written, 128, data.data(), ErrorLog::record, true));
        written += 128;
    }
    // The support must be given up exactly after kDeadWriteBytes of sectors have failed in a row.
    EXPECT_EQ(written, Support_Bloc::kDeadWriteBytes / kSector);
    char* text = dead->deadDestinationText();
    ASSERT_NE(text, nullptr);
    // rfind with position 0 tests that the text starts with this prefix.
    EXPECT_EQ(std::string(text).rfind("No sector could be written from sector 0 on: ", 0), 0u) << text;
    free(text);
    // Only the first warned failures got a message of their own; later failures were counted
    // silently.
    EXPECT_EQ(ErrorLog::texts().size(), warned);

    ErrorLog::texts().clear();
    MemorySupport* worn = make(4096);
    // Forty sectors in a row, 100 to 139, fail; the run then ends and writes succeed again.
    for (uint64_t n = 100; n < 140; ++n)
        worn->failWrite(n);
    // The 4096 sectors go in one call, so the run of failures and its end both happen within it.
    EXPECT_FALSE(worn->writeSectorsChecked(0, 4096, std::vector<unsigned char>(4096 * kSector).data(),
                                           ErrorLog::record, true));
    // A run that ends before the limit does not give the support up.
    EXPECT_EQ(worn->deadDestinationText(), nullptr);
    // One message for each of the first warned sectors, then a single summary for the rest of the
    // run.
    ASSERT_EQ(ErrorLog::texts().size(), warned + 1);
    EXPECT_EQ(ErrorLog::texts()[0], "Error when writing sector 100.");
    // For example, with 3 warned sectors the summary reads "Error when writing 37 more sectors
    // from sector 103."
    EXPECT_EQ(ErrorLog::texts().back(), "Error when writing " + std::to_string(40 - warned)
                                            + " more sectors from sector " + std::to_string(100 + warned) + ".");
}

TEST_F(SupportTest, ReadBoundsAreCheckedWithoutWrapping)
{
    static const struct
    {
        uint64_t first;
        uint64_t count;
        bool ok;
        // The sectors read into the buffer before the bounds error stops the read.
        uint64_t sectorsRead;   // from first on
        // Expected log message, or null when the read is in bounds and nothing is logged.
        const char* message;
    } cases[] = {
        { 0, 0, true, 0, nullptr },
        { 99, 0, true, 0, nullptr },
        { 0, 100, true, 100, nullptr },
        { 99, 1, true, 1, nullptr },
        { 100, 0, false, 0, "Trying to read 0 sectors from sector 100 when support has 100 sectors only." },
        { 96, 10, false, 4, "Trying to read 6 sectors from sector 100 when support has 100 sectors only." },
        { 150, 5, false, 0, "Trying to read 5 sectors from sector 150 when support has 100 sectors only." },
        // first + count would wrap round to a small number.
        { 99, UINT64_MAX, false, 1,
          "Trying to read 18446744073709551614 sectors from sector 100 when support has 100 sectors only." },
        { UINT64_MAX, 2, false, 0,
          "Trying to read 2 sectors from sector 18446744073709551615 when support has 100 sectors only." },
    };
    // Every case reads into a fresh 100-sector support whose buffer is filled with 0x55.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.count));
        ErrorLog::texts().clear();
        MemorySupport* s = make(100);
        std::vector<unsigned char> buf(100 * kSector, 0x55);

        // Zero sectors from sector 99 pass, but zero from sector 100 fail: the start itself must
        // lie on the support.
        EXPECT_EQ(s->readSectorsChecked(c.first, c.count, buf.data(), ErrorLog::record), c.ok);

        // In-bounds sectors are read before the error: for 96 + 10, sectors 96 to 99 land at the
        // start of the buffer.
        for (uint64_t i = 0; i < c.sectorsRead; ++i)
            EXPECT_TRUE(holdsSector(&buf[i * kSector], c.first + i)) << "sector " << i;
        // Past the sectors read the buffer keeps its 0x55 fill, so out-of-range sectors are not
        // zeroed.
        EXPECT_TRUE(allBytes(&buf[c.sectorsRead * kSector], (100 - c.sectorsRead) * kSector, 0x55));
        // The message names the first sector past the end and how many remain: for 99 + UINT64_MAX
        // that is sector 100 and UINT64_MAX − 1 sectors.
        if (c.message == nullptr) {
            EXPECT_TRUE(ErrorLog::texts().empty());
        } else {
            ASSERT_EQ(ErrorLog::texts().size(), 1u);
            EXPECT_EQ(ErrorLog::texts()[0], c.message);
        }
        // When the bound check fails at once, the support is not asked for any transfer at all.
        if (c.sectorsRead == 0) {
            EXPECT_TRUE(s->transfers.empty());
        }
    }
}

TEST_F(SupportTest, WritePastTheEndWritesUpToTheEndThenReports)
{
    MemorySupport* s = make(100);
    std::vector<unsigned char> data(10 * kSector, 0xA7);

    // Sectors 96 to 99 exist, 100 to 105 do not.
    EXPECT_FALSE(s->writeSectorsChecked(96, 10, data.data(), ErrorLog::record, true));

    // In-range sectors are written before the bounds error is reported.
    for (uint64_t n = 96; n < 100; ++n)
        EXPECT_TRUE(allBytes(s->sectorData(n), kSector, 0xA7)) << "sector " << n;
    // Sector 95 lies before the write and keeps its pattern.
    EXPECT_TRUE(holdsSector(s->sectorData(95), 95));
    ASSERT_EQ(ErrorLog::texts().size(), 1u);
    EXPECT_EQ(ErrorLog::texts()[0],
              "Trying to write 6 sectors from sector 100 when support has 100 sectors only.");
}

// Writes of a support that is not open stay inside the write window.
TEST_F(SupportTest, WriteWindowOfAClosedSupport)
{
    static const struct
    {
        // The write window set on the support, then the write tried against it.
        uint64_t windowFirst, windowCount, first, count;
        // Whether the write stays inside the window and so is let through.
        bool allowed;
    } cases[] = {
        { 10, 5, 10, 5, true },
        { 10, 5, 14, 1, true },
        { 10, 5, 10, 0, true },
        { 10, 5, 15, 0, false },    // starts at the window's end
        { 10, 5, 9, 1, false },
        { 10, 5, 12, 4, false },    // runs past the window
        { 10, 5, 11, UINT64_MAX, false },
        { 10, 5, UINT64_MAX, 2, false },
        { 0, 0, 0, 0, false },      // no window
        { 0, 0, 0, 1, false },
        // A window whose end lies past 2^64 still holds its first sectors.
        { 10, UINT64_MAX - 5, 10, 3, true },
    };
    // Each case uses a new 50-sector support with its own window.
    for (const auto& c : cases) {
        SCOPED_TRACE("window " + std::to_string(c.windowFirst) + "+" + std::to_string(c.windowCount) +
                     ", write " + std::to_string(c.first) + "+" + std::to_string(c.count));
        ErrorLog::texts().clear();
        MemorySupport* s = make(50);
        // For the last case the window end, 10 + UINT64_MAX − 5, wraps to 4, so a check that adds
        // first and count would reject a write that lies inside.
        s->setWriteWindow(c.windowFirst, c.windowCount);
        std::vector<unsigned char> data(5 * kSector, 0xA7);

        // The last argument is false here, unlike most writes in this test, which pass true.
        bool ok = s->writeSectorsChecked(c.first, c.count, data.data(), ErrorLog::record, false);

        EXPECT_EQ(ok, c.allowed);
        // A refused write logs one message and starts no transfer, so nothing on the support
        // changes.
        if (!c.allowed) {
            ASSERT_EQ(ErrorLog::texts().size(), 1u);
            EXPECT_EQ(ErrorLog::texts()[0], "Support is protected to not be written.");
            EXPECT_TRUE(s->transfers.empty());
        }
    }
}

TEST_F(SupportTest, ReadOnlySupportRefusesEveryWrite)
{
    MemorySupport* s = make(50);
    // Writable flag off but a window covering the whole support: the flag alone must refuse the
    // writes.
    s->setWritableFlag(false);
    s->setWriteWindow(0, 50);
    std::vector<unsigned char> data(kSector);

    // Both values of the last argument are refused, each with its own message.
    EXPECT_FALSE(s->writeSectorsChecked(0, 1, data.data(), ErrorLog::record, true));
    EXPECT_FALSE(s->writeSectorsChecked(0, 1, data.data(), ErrorLog::record, false));

    EXPECT_EQ(ErrorLog::texts().size(), 2u);
    EXPECT_TRUE(s->transfers.empty());
}

// Through writeSectorsAndNotify the window binds only a closed support.
TEST_F(SupportTest, WritesOfAnOpenSupportIgnoreTheWindow)
{
    MemorySupport* s = make(50);
    std::vector<unsigned char> data(kSector, 0xA7);

    // The support has no write window, so before it is opened the write is refused.
    EXPECT_FALSE(s->writeSectorsAndNotify(20, 1, data.data(), nullptr));
    // ensureOpen returns null on success and takes a lock that releaseOrClose gives back at the
    // end.
    ASSERT_EQ(s->ensureOpen(), nullptr);
    // Once open, the same sector 20 is written although it lies in no window.
    EXPECT_TRUE(s->writeSectorsAndNotify(20, 1, data.data(), nullptr));
    EXPECT_TRUE(allBytes(s->sectorData(20), kSector, 0xA7));
    s->releaseOrClose();
}

TEST_F(SupportTest, RemapServesTheWindowFromItsTarget)
{
    MemorySupport* s = make(10);
    // Reads and writes of sector 0 are served from sector 6; other sectors are unchanged.
    ASSERT_TRUE(s->setSectorRemap(0, 6, 1));
    std::vector<unsigned char> buf(3 * kSector);

    // Reading twice checks that the remap is not cleared by the first read.
    for (int pass = 0; pass < 2; ++pass) {   // the window survives a read
        SCOPED_TRACE(pass);
        // Sector 0 comes from sector 6 and sector 1, just after the window, is read as itself.
        ASSERT_TRUE(s->readSectorsChecked(0, 2, buf.data(), ErrorLog::record));
        EXPECT_TRUE(holdsSector(&buf[0], 6));
        EXPECT_TRUE(holdsSector(&buf[kSector], 1));
    }
    // Around a window in the middle: before, inside, after.
    ASSERT_TRUE(s->setSectorRemap(4, 8, 1));
    // Reading 3 to 5 crosses the window: 3 is itself, 4 comes from 8, 5 is itself again.
    ASSERT_TRUE(s->readSectorsChecked(3, 3, buf.data(), ErrorLog::record));
    EXPECT_TRUE(holdsSector(&buf[0], 3));
    EXPECT_TRUE(holdsSector(&buf[kSector], 8));
    EXPECT_TRUE(holdsSector(&buf[2 * kSector], 5));
    // Writes go the same way.
    std::vector<unsigned char> data(kSector, 0xA7);
    // The write of sector 4 lands on sector 8, and sector 4 keeps its pattern.
    ASSERT_TRUE(s->writeSectorsChecked(4, 1, data.data(), ErrorLog::record, true));
    EXPECT_TRUE(allBytes(s->sectorData(8), kSector, 0xA7));
    EXPECT_TRUE(holdsSector(s->sectorData(4), 4));
    EXPECT_TRUE(ErrorLog::texts().empty());
}

TEST_F(SupportTest, RemapOutsideTheSupportIsRefusedAndClearsTheWindow)
{
    static const struct
    {
        // Remap source, target and sector count, checked against a 10-sector support.
        uint64_t from, to, count;
    } cases[] = {
        { 10, 0, 1 },
        { 9, 0, 2 },
        { 0, 10, 1 },
        { 0, 9, 2 },
        // Both sums wrap round to 1: only subtraction sees the overflow.
        { 5, 5, UINT64_MAX - 3 },
        { 0, 0, UINT64_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " x " +
                     std::to_string(c.count));
        MemorySupport* s = make(10);
        // A valid window is set first so the test can see that the refusal clears it.
        ASSERT_TRUE(s->setSectorRemap(0, 6, 1));

        // Source or target run past the end of the support, so the remap is refused.
        EXPECT_FALSE(s->setSectorRemap(c.from, c.to, c.count));

        std::vector<unsigned char> buf(kSector);
        // After the refusal, sector 0 reads as itself rather than from sector 6.
        ASSERT_TRUE(s->readSectorsChecked(0, 1, buf.data(), nullptr));
        EXPECT_TRUE(holdsSector(buf.data(), 0)) << "the old window is gone too";
    }
}

TEST_F(SupportTest, ChsTransfersStopAtTheTrackEnd)
{
    // 18 sectors a track, 2 heads, 10 cylinders: 360 sectors, with tracks starting at multiples of
    // 18.
    MemorySupport* s = makeChs(18, 2, 10);
    // From sector 16 only 16 and 17 remain on the first track, so 10 sectors shrink to 2.
    EXPECT_EQ(s->transferLength(16, 10), 2u);   // sector 17 of the first track
    EXPECT_EQ(s->transferLength(18, 10), 10u);  // start of the next track
    // Sector 35 is the last of the second track, so only one sector is moved.
    EXPECT_EQ(s->transferLength(18 + 17, 10), 1u);

    std::vector<unsigned char> buf(30 * kSector);
    // Reading 16 to 45 splits at the track ends 18 and 36: 2 sectors, then a full track of 18,
    // then the remaining 10.
    ASSERT_TRUE(s->readSectorsChecked(16, 30, buf.data(), nullptr));

    std::vector<Transfer> expected = { { false, 16, 2 }, { false, 18, 18 }, { false, 36, 10 } };
    EXPECT_EQ(s->transfers, expected);
    for (uint64_t i = 0; i < 30; ++i)
        EXPECT_TRUE(holdsSector(&buf[i * kSector], 16 + i)) << "sector " << i;
}

TEST_F(SupportTest, TransferLengthWithAndWithoutRetries)
{
    MemorySupport* s = make(10000);
    // 128 with the limits set in SetUp.
    uint32_t piece = sectorsPerTransfer(kSector);
    // A long run is cut to one piece.
    EXPECT_EQ(s->transferLength(0, 5000), piece);
    EXPECT_EQ(s->transferLength(0, 5), 5u);
    // A run longer than a piece that starts inside one stops at its end,
    // so that the next pieces are whole and aligned; a shorter one moves
    // in one transfer wherever it starts.
    EXPECT_EQ(s->transferLength(piece + 100, 5000), piece - 100);
    // One sector before the piece boundary at 128 gives a transfer of just 1.
    EXPECT_EQ(s->transferLength(piece - 1, 5000), 1u);
    EXPECT_EQ(s->transferLength(2 * piece, 5000), piece);
    // A run of exactly one piece is not longer than a piece, so it moves whole even though it
    // crosses the boundary at 128.
    EXPECT_EQ(s->transferLength(piece - 1, piece), piece);
    EXPECT_EQ(s->transferLength(100, 128), 128u);
    s->setRetry(false);
    // Without retries there is no cutting into pieces.
    EXPECT_EQ(s->transferLength(0, 1000), 1000u);
    // The length is still capped at the largest 32-bit count.
    EXPECT_EQ(s->transferLength(0, UINT64_MAX), UINT32_MAX);
}

TEST_F(SupportTest, ChsConversionsRoundTrip)
{
    static const struct
    {
        uint64_t spt, heads, cylinders;
    } geometries[] = { { 63, 255, 1024 }, { 63, 16, 65535 }, { 18, 2, 80 }, { 1, 1, 100 } };
    for (const auto& g : geometries) {
        SCOPED_TRACE(std::to_string(g.heads) + " heads, " + std::to_string(g.spt) + " sectors");
        // The support holds one sector but has a large geometry; the conversions depend only on
        // the geometry.
        MemorySupport* s = new MemorySupport(1, kSector, g.spt, g.heads, g.cylinders, true);
        uint64_t total = g.spt * g.heads * g.cylinders;
        // Samples about 5000 sectors per geometry: for 63 × 255 × 1024 = 16450560 sectors the step
        // is 3291.
        uint64_t step = total / 5000 + 1;
        for (uint64_t n = 0; n < total; n += step) {
            Support_Bloc::T_Chs chs = s->lbaToChs(n);
            // Every sampled sector must give a valid triple that converts back to the same sector.
            ASSERT_TRUE(s->isValidChs(chs)) << n;
            ASSERT_EQ(s->chsToLba(chs), n);
        }
        Support_Bloc::T_Chs last = s->lbaToChs(total - 1);
        EXPECT_EQ(last.cylinder, g.cylinders - 1);
        EXPECT_EQ(last.head, g.heads - 1);
        // Sectors count from 1 on a track, so the last sector of the support has sector number
        // spt, while head and cylinder count from 0.
        EXPECT_EQ(last.sector, g.spt);
        EXPECT_EQ(s->chsToLba(last), total - 1);
        // Made with new rather than make, so it is released here.
        s->release(0);
    }
}

TEST_F(SupportTest, ChsOfASupportWithoutGeometryIsZero)
{
    MemorySupport* s = make(10);
    // Without geometry every field of the triple is 0, whatever the sector.
    Support_Bloc::T_Chs chs = s->lbaToChs(7);
    EXPECT_EQ(chs.head, 0);
    EXPECT_EQ(chs.sector, 0);
    EXPECT_EQ(chs.cylinder, 0);
}

TEST_F(SupportTest, ValidChsTriples)
{
    MemorySupport* s = makeChs(18, 2, 80);
    static const struct
    {
        uint8_t head;
        uint16_t sector, cylinder;
        bool valid;
    } cases[] = {
        { 0, 1, 0, true },  { 1, 18, 79, true }, { 0, 0, 0, false },
        { 2, 1, 0, false }, { 0, 19, 0, false }, { 0, 1, 80, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cylinder) + "/" + std::to_string(c.head) + "/" +
                     std::to_string(c.sector));
        Support_Bloc::T_Chs chs = { c.head, c.sector, c.cylinder };
        EXPECT_EQ(s->isValidChs(chs), c.valid);
    }
}

TEST_F(SupportTest, FailedOpenIsRememberedAndNeverRetried)
{
    MemorySupport* s = make(10);
    // Every open attempt of this support fails with this text.
    s->setOpenResult("cannot open");

    EXPECT_STREQ(s->ensureOpen(), "cannot open");
    // The second call returns the remembered error rather than calling open again, as openCalls
    // shows.
    EXPECT_STREQ(s->ensureOpen(), "cannot open");

    EXPECT_EQ(s->openCalls, 1);
    EXPECT_FALSE(s->isOpened());
    size_t index = SupportBlocManager::findSupport(s->getIdentity());
    // A failed open takes no lock.
    EXPECT_EQ(SupportBlocManager::getEntry(index).lockers, 0);
    // With no lock held, releaseOrClose must not close a support that never opened.
    s->releaseOrClose();
    EXPECT_EQ(s->closeCalls, 0);
}

TEST_F(SupportTest, EnsureOpenTakesALockPerCallAndTheLastReleaseCloses)
{
    MemorySupport* s = make(10);
    ASSERT_EQ(s->ensureOpen(), nullptr);
    // Each ensureOpen takes a lock, but only the first actually opens the support.
    ASSERT_EQ(s->ensureOpen(), nullptr);
    EXPECT_EQ(s->openCalls, 1);
    size_t index = SupportBlocManager::findSupport(s->getIdentity());
    EXPECT_EQ(SupportBlocManager::getEntry(index).lockers, 2);
    // uses stays one above lockers here: 3 with two locks, 1 after both are given back.
    EXPECT_EQ(SupportBlocManager::getEntry(index).uses, 3);

    // The first release leaves one lock, so the support stays open.
    s->releaseOrClose();
    EXPECT_TRUE(s->isOpened());
    EXPECT_EQ(s->closeCalls, 0);
    // The last lock given back closes the support.
    s->releaseOrClose();
    EXPECT_FALSE(s->isOpened());
    EXPECT_EQ(s->closeCalls, 1);
    EXPECT_EQ(SupportBlocManager::getEntry(index).uses, 1);

    // Closed again: the next ensureOpen opens again.
    ASSERT_EQ(s->ensureOpen(), nullptr);
    // A closed support is opened again by the next ensureOpen.
    EXPECT_EQ(s->openCalls, 2);
    s->releaseOrClose();
}

TEST_F(SupportTest, BaseOpenRefusesPseudoSupportsAndSectorSizeZero)
{
    static const struct
    {
        // Identity kind given to the support before the base open is called.
        uint32_t kind;
        uint16_t sectorSize;
        bool refused;
    } cases[] = {
        { 1, 512, false }, { 6, 4096, false }, { 0, 512, false },
        { 7, 512, true },  { 9, 512, true },   { 1, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", size " + std::to_string(c.sectorSize));
        // Support from make; only its identity and sector size change per case.
        MemorySupport* s = make(1);
        s->setTestIdentity(Support_Bloc::T_Identity::ofSerial(c.kind, 1000));
        s->setSectorSize(c.sectorSize);
        // The qualified call runs Support_Bloc's open instead of MemorySupport's.
        const char* error = s->Support_Bloc::open();
        // Kinds 7 and 9 and a sector size of 0 are refused; kinds 0, 1 and 6 with a non-zero size
        // are let through.
        if (c.refused)
            EXPECT_STREQ(error, "Program cannot treat this type of element for this operation.");
        else
            EXPECT_EQ(error, nullptr);
    }
}

TEST(SupportStreams, WhichStreamsMayUseASupportAndTheirFlags)
{
    static const struct
    {
        int type;
        bool reading;
        // Whether a support that is not open may be used by this stream type and direction.
        bool usableClosed;
        // In every case listed, the flags are 3 exactly where the closed support refuses the
        // stream and 0 where it accepts it.
        unsigned flags;
    } cases[] = {
        { 0, true, false, 3 },  { 0, false, false, 3 }, { 3, true, false, 3 },
        { 6, true, true, 0 },   { 6, false, true, 0 },  { 7, false, true, 0 },
        { 8, true, true, 0 },   { 8, false, false, 3 }, { 11, true, true, 0 },
        { 11, false, false, 3 }, { 9, true, false, 3 }, { 10, false, false, 3 },
    };
    MemorySupport* s = new MemorySupport(10);
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.reading ? " reading" : " writing"));
        // Types 8 and 11 depend on direction: a closed support takes them for reading only.
        EXPECT_EQ(s->canUseStream(c.type, c.reading), c.usableClosed);
        EXPECT_EQ(streamAccessFlags(c.type, c.reading), c.flags);
    }
    // Once the support is open, every stream type and direction is accepted.
    ASSERT_EQ(s->ensureOpen(), nullptr);
    for (const auto& c : cases)
        EXPECT_TRUE(s->canUseStream(c.type, c.reading)) << c.type;
    s->releaseOrClose();
    s->release(0);
}

TEST(SupportIdentity, EqualityFollowsTheKind)
{
    typedef Support_Bloc::T_Identity Id;
    Id disk0 = Id::ofByte(1, 0);
    Id disk0again = Id::ofByte(1, 0);
    Id disk1 = Id::ofByte(1, 1);
    char path1[] = "/dev/sdb";
    // A second buffer with the same text, so equality of text identities must compare contents,
    // not pointers.
    char path2[] = "/dev/sdb";
    static const struct
    {
        const char* name;
        Id a, b;
        // Expected result of equals, checked in both directions.
        bool equal;
    } cases[] = {
        { "same disk", disk0, disk0again, true },
        { "other disk", disk0, disk1, false },
        { "disk and floppy", Id::ofByte(1, 2), Id::ofByte(2, 2), false },
        { "same floppy", Id::ofByte(2, 1), Id::ofByte(2, 1), true },
        { "device texts", Id::ofText(3, path1), Id::ofText(3, path2), true },
        { "other device", Id::ofText(3, path1), Id::ofText(3, "/dev/sdc"), false },
        { "partitions of equal disks", Id::ofDisk(0, &disk0, 2), Id::ofDisk(0, &disk0again, 2), true },
        { "other number", Id::ofDisk(0, &disk0, 2), Id::ofDisk(0, &disk0, 3), false },
        { "other disk's partition", Id::ofDisk(0, &disk0, 2), Id::ofDisk(0, &disk1, 2), false },
        { "MBR and GPT", Id::ofDisk(0, &disk0, 2), Id::ofDisk(4, &disk0, 2), false },
        { "GPT partitions", Id::ofDisk(4, &disk0, 1), Id::ofDisk(4, &disk0again, 1), true },
        { "raw file paths", Id::ofText(5, "/tmp/a.img"), Id::ofText(5, "/tmp/a.img"), true },
        { "other raw file", Id::ofText(6, "/tmp/a.img"), Id::ofText(6, "/tmp/b.img"), false },
        { "raw file kinds", Id::ofText(5, "/tmp/a.img"), Id::ofText(6, "/tmp/a.img"), false },
        { "serials", Id::ofSerial(7, 5), Id::ofSerial(7, 5), true },
        { "other serial", Id::ofSerial(8, 5), Id::ofSerial(8, 6), false },
        { "kind above 9", Id::ofSerial(10, 5), Id::ofSerial(10, 5), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.equals(c.b), c.equal);
        // Swapping the operands must not change the result.
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

TEST(SupportIdentity, EverySupportStartsWithAnIdentityOfItsOwn)
{
    MemorySupport* a = new MemorySupport(10);
    MemorySupport* b = new MemorySupport(10);
    // A new support starts with kind 7, the same kind ofSerial identities use in the equality
    // test.
    EXPECT_EQ(a->getIdentity().kind, 7u);
    EXPECT_EQ(b->getIdentity().kind, 7u);
    EXPECT_TRUE(a->getIdentity().equals(a->getIdentity()));
    // Two new supports never share an identity, so neither uses the other.
    EXPECT_FALSE(a->getIdentity().equals(b->getIdentity()));
    EXPECT_FALSE(a->usesSupport(b));
    a->release(0);
    b->release(0);
}

TEST(SupportNames, AddRemoveAndLookUp)
{
    MemorySupport* s = new MemorySupport(10);
    s->addName("/dev/sdb", true);
    s->addName("/dev/sdb1", false);
    // A name already present is not added again, and a null name is ignored.
    s->addName("/dev/sdb", false);    // already there
    s->addName(nullptr, true);
    // The mount name of number 3 is added as a third name, in the host's form.
    s->addMountName(3);

    ASSERT_EQ(s->getNames().getSize(), 3u);
#if defined(_WIN32)
    EXPECT_STREQ(s->getNames()[2], "3:");
#else
    EXPECT_STREQ(s->getNames()[2], "//3");
#endif
    // A name added with true counts as own, one added with false does not; the mount name counts
    // as own.
    EXPECT_TRUE(s->isOwnName(0));
    EXPECT_FALSE(s->isOwnName(1));
    EXPECT_TRUE(s->isOwnName(2));
    EXPECT_TRUE(s->hasName("/dev/sdb1"));
    EXPECT_FALSE(s->hasName("/dev/sdb2"));
    // A null name is never found.
    EXPECT_FALSE(s->hasName(nullptr));

    // Removing both names leaves only /dev/sdb1, which was added as not own.
    s->removeName("/dev/sdb");
    s->removeMountName(3);
    ASSERT_EQ(s->getNames().getSize(), 1u);
    EXPECT_STREQ(s->getNames()[0], "/dev/sdb1");
    EXPECT_FALSE(s->isOwnName(0));

    StringArray paths;
    paths.add("/home/x");
    // No path of the list names the support, so restoring is allowed.
    EXPECT_EQ(s->checkRestoreFileLocations(paths), nullptr);
    paths.add("/dev/sdb1");
    // Once a path names one of the support's names, the restore is refused, since the saved file
    // would lie on the element being overwritten.
    EXPECT_STREQ(s->checkRestoreFileLocations(paths),
                 "You cannot restore this element because saved file is on it and\n"
                 "this will generate an error with data into file and on element lost.");
    // With a null argument no error is returned.
    EXPECT_EQ(s->checkFileCreation(nullptr), nullptr);
    s->release(0);
}

TEST(SupportPaths, HostAbsolutePaths)
{
    static const struct
    {
        const char* path;
        // Whether isHostAbsolutePath should accept the path.
        bool host;
    } cases[] = {
#if defined(_WIN32)
        // Drive names and "\\?\" paths; the mount table's "0:" is no host path.
        { "C:", true }, { "d:\\x", true }, { "\\\\?\\Volume{1}", true }, { "0:", false },
        { "0:\\a", false }, { "\\x", false }, { "x", false },
#else
        { "/dev/sda", true }, { "/", true }, { "//0", false }, { "//0/a", false },
        { "dev/sda", false },
#endif
        { "", false }, { nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        EXPECT_EQ(isHostAbsolutePath(c.path), c.host);
    }
}

TEST(SupportTexts, BaseTextKinds)
{
    // 2048 sectors of 512 bytes are 1048576 bytes, shown in the size column of kind 3 as 1024.00
    // kB.
    MemorySupport* s = new MemorySupport(2048);
    static const struct
    {
        int kind;
        const char* text;
    } cases[] = {
        { 0, "Supports" },
        { 7, "Support choice" },
        { 8, "Supports list:" },
        { 10, "Destination element choice" },
        { 11, "Element that can agree are following:" },
        { 12, "Dis | Support                | Device   | Id. | Size(MB)   | Name" },
        // 2048 sectors of 512 bytes, without identification or label.
        { 3, "    |                        |          |     | 1024.00 kB | " },
        { 1, nullptr }, { 2, nullptr }, { 4, nullptr }, { 5, nullptr }, { 6, nullptr },
        { 9, nullptr }, { 13, nullptr }, { 14, nullptr }, { 15, nullptr }, { 17, nullptr },
        { -1, nullptr }, { 1000, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each text is newly allocated and freed by the caller; free of null does nothing.
        char* text = s->getText(c.kind);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, c.text);
        free(text);
    }
    char* help = s->getText(16);
    ASSERT_NE(help, nullptr);
    // The 60 characters are the whole first line and its two line breaks.
    EXPECT_EQ(strncmp(help, "This window requests you support where is element to save:\n\n", 60), 0);
    EXPECT_NE(strstr(help, "it is perhaps because you do not have root access."), nullptr);
    free(help);
    // Where getText gives null for kind 15, getTextOrEmpty gives an empty text, which still must
    // be freed.
    char* empty = s->getTextOrEmpty(15);
    EXPECT_STREQ(empty, "");
    free(empty);
    s->release(0);
}

TEST(SupportHeader, DescriptionAndRestoreRefusalOfTheBase)
{
    MemorySupport* s = new MemorySupport(10);
    s->setTestIdentity(Support_Bloc::T_Identity::ofByte(2, 0));
    EnTete::T_Header header;
    // Filling with 0xFF shows which bytes the description writes.
    memset(&header, 0xFF, sizeof header);

    // Returns the identity kind given above, 2, and stores it at byte 16 of the header.
    EXPECT_EQ(s->fillHeaderDescription(&header), 2);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&header)[16], 2);

    bool selected = true;
    const char* error = nullptr;
    // The base support builds no restore streams: it clears selected and sets a type-mismatch
    // error.
    Support_Bloc::T_FluxList streams = s->buildRestoreStreams(&header, nullptr, &selected, &error);
    EXPECT_EQ(streams.getSize(), 0u);
    EXPECT_FALSE(selected);
    EXPECT_STREQ(error, "Support is not of same type than saved one\n"
                        "(example: backup of a disk cannot be restored on a floppy disk).");
    s->release(0);
}

TEST(SupportHeader, SectorAddressesAreDecimal)
{
    MemorySupport* s = new MemorySupport(10);
    // The full 64-bit maximum is written out in decimal, 20 digits.
    char* text = s->sectorAddressText(UINT64_MAX);
    EXPECT_STREQ(text, "18446744073709551615");
    free(text);
    Support_Bloc::T_GeometryList geometries = s->listGeometries();
    // The base support lists a single geometry.
    EXPECT_EQ(geometries.getSize(), 1u);
    s->release(0);
}

// Without a filesystem driver there is no label; the lookup leaves the
// support writable as it found it.
TEST(SupportLabel, NoDriverGivesNoLabel)
{
    static const struct
    {
        const char* name;
        bool own;
    } cases[] = { { "/dev/sdb", true }, { "/dev/sdb1", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySupport* s = new MemorySupport(10);
        // Both an own name and a not-own name are tried, each on a new support.
        s->addName(c.name, c.own);
        EXPECT_EQ(s->getVolumeLabel(), nullptr);
        // A second lookup also gives null, so the first leaves nothing cached that changes the
        // answer.
        EXPECT_EQ(s->getVolumeLabel(), nullptr);
        // The lookup must not leave the support read-only.
        EXPECT_TRUE(s->isWritable());
        EXPECT_EQ(s->complete(), nullptr);
        s->release(0);
    }
}
