// The sector stream: whole sectors in and out, the block header produced
// and consumed in pieces and checked, the sector map, the end-of-pass
// texts, the uses it holds on its support, and its descriptions.
#include "imaging/supports/Flux_Bloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "filesystems/driver/Driver.h"
#include "foundation/NumberText.h"
#include "host/TransferLimits.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/ChildProcess.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"
#include "support/StreamOptions.h"

namespace {

// Sector size in bytes for every support built here; buffer lengths and expected counts are
// written as multiples of it, e.g. 3 * S + S / 2 = 1792.
const uint16_t S = 512;

// A memory support with texts of its own and a scripted complete.
class TextSupport : public MemorySupport
{
public:
    explicit TextSupport(uint64_t sectors) : MemorySupport(sectors, S) {}
    // Looks the kind up in texts in order, so the first matching pair wins, and falls back to the
    // MemorySupport text for any kind with no pair; the strdup copy is freed by the caller, as the
    // tests do.
    char* getText(int kind) override
    {
        for (const auto& t : texts)
            if (t.first == kind)
                return strdup(t.second.c_str());
        return MemorySupport::getText(kind);
    }
    // Counts every call so a test can check the stream completes exactly once, then reports
    // success as nullptr when completeText is empty and otherwise hands back a heap copy of it as
    // the failure text.
    char* complete() override
    {
        ++completes;
        return completeText.empty() ? nullptr : strdup(completeText.c_str());
    }
    // A fixed text, so a test can tell when the stream answers with its support's own check.
    const char* checkFileCreation(const char*) const override { return "on the element"; }
    // Pairs of text kind and text that getText answers before the MemorySupport texts.
    std::vector<std::pair<int, std::string>> texts;
    std::string completeText;
    int completes = 0;
};

// Texts given to the stream's error callback; global, so SetUp clears it before each test.
std::vector<std::string> warnings;
void keepWarning(const char* text)
{
    warnings.push_back(text);
}

// Fatal callback: prints the text with its code and ends the process with status 7; the fflush is
// needed because _exit does not flush stdio, and the child tests compare this output.
void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

// Little-endian 32-bit read, e.g. bytes 01 00 00 00 give 1; the cast keeps the shift by 24 out of
// signed int range.
uint32_t le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

// A block header as the format says: version, CRC over the 16 bytes with
// the CRC field 0, size. crc32 here is zlib's own.
std::vector<unsigned char> blockHeader(uint32_t version, uint64_t size, bool goodCrc = true)
{
    // Zero-filled, so the CRC field at bytes 4..7 and bytes 2..3 are still zero when the CRC is
    // computed.
    std::vector<unsigned char> h(16, 0);
    h[0] = version & 0xFF;
    h[1] = (version >> 8) & 0xFF;
    // Size stored little-endian in bytes 8..15.
    for (int i = 0; i < 8; ++i)
        h[8 + i] = (unsigned char)(size >> (8 * i));
    uint32_t crc = (uint32_t)crc32(0L, h.data(), 16);
    // Flipping one bit makes the stored CRC disagree while the version and size stay intact.
    if (!goodCrc)
        crc ^= 0x00010000;
    for (int i = 0; i < 4; ++i)
        h[4 + i] = (unsigned char)(crc >> (8 * i));
    return h;
}

// A support opened for the test, as the stream choice leaves it, and
// streams on it; everything is given back at the end.
class FluxBlocTest : public ::testing::Test
{
protected:
    // initIoLimits runs before any stream is built.
    void SetUp() override
    {
        initIoLimits();
        warnings.clear();
    }
    void TearDown() override
    {
        // Streams go first, so the uses they hold on their supports are given back before the
        // supports are closed and released.
        for (Flux_Bloc* s : streams)
            delete s;
        for (Support_Bloc* s : supports) {
            s->releaseOrClose();
            s->release(0);
        }
    }
    // Builds a support, fills its sectors with a pattern, opens it and records it for TearDown;
    // TextSupport is chosen when a test needs texts or a scripted complete.
    template <class T = MemorySupport>
    T* support(uint64_t sectors)
    {
        T* s = new T(sectors);
        s->fillPattern();
        s->ensureOpen();
        supports.push_back(s);
        return s;
    }
    // Wires warnings into the warnings list and fatal errors to printAndExit, and records the
    // stream for TearDown to delete.
    Flux_Bloc* stream(Support_Bloc* s, int type, bool reading, bool same = true,
                      uint8_t flags = 0)
    {
        Flux_Bloc* f = new Flux_Bloc(s, type, reading, same);
        f->setFlags(flags);
        f->setErrorCallback(keepWarning);
        f->setFatalErrorCallback(printAndExit);
        streams.push_back(f);
        return f;
    }

    std::vector<Flux_Bloc*> streams;
    std::vector<Support_Bloc*> supports;
};

}  // namespace

TEST_F(FluxBlocTest, SaveGivesWholeSectorsInOrder)
{
    MemorySupport* s = support(10);
    Flux_Bloc* f = stream(s, 0, true);
    f->startRead();
    // Three and a half sectors, so the buffer cannot be filled exactly with whole sectors; each
    // returned count must still be a multiple of S.
    std::vector<unsigned char> buffer(3 * S + S / 2);
    std::vector<unsigned char> all;
    uint64_t n;
    // The loop ends at the first read returning 0, which must come only after all 10 sectors.
    while ((n = f->read(buffer.data(), buffer.size())) > 0) {
        EXPECT_EQ(n % S, 0u);
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    }
    ASSERT_EQ(all.size(), 10u * S);
    EXPECT_EQ(memcmp(all.data(), s->sectorData(0), all.size()), 0);
    EXPECT_EQ(f->getPosition(), 10u * S);
    // Null because all 10 declared sectors were read.
    EXPECT_EQ(f->endRead(), nullptr);
    // A buffer smaller than a sector gives nothing, even before the end.
    f->startRead();
    EXPECT_EQ(f->read(buffer.data(), S - 1), 0u);
}

TEST_F(FluxBlocTest, EmptySupportEndsAtOnceAfterItsHeader)
{
    MemorySupport* s = support(0);
    Flux_Bloc* plain = stream(s, 0, true);
    // Same empty support, but this stream puts a block header in front of the sectors.
    Flux_Bloc* withHeader = stream(s, 3, true, true, Flux_Bloc::kFlagBlockHeader);
    std::vector<unsigned char> buffer(4 * S);
    plain->startRead();
    EXPECT_EQ(plain->read(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(plain->endRead(), nullptr);
    withHeader->startRead();
    // The 16-byte header still comes before the end, even with no sector to follow.
    EXPECT_EQ(withHeader->read(buffer.data(), buffer.size()), 16u);
    EXPECT_EQ(withHeader->read(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(withHeader->endRead(), nullptr);
}

TEST_F(FluxBlocTest, BlockHeaderComesFirstInPieces)
{
    MemorySupport* s = support(4);
    Flux_Bloc* f = stream(s, 3, true, true, Flux_Bloc::kFlagBlockHeader);
    // The size counts the header: 4 * 512 + 16 = 2064.
    EXPECT_EQ(f->getSize(), 4u * S + 16);
    f->startRead();
    std::vector<unsigned char> data(16 + 4 * S);
    // A first read of 10 bytes is served from the header alone.
    EXPECT_EQ(f->read(data.data(), 10), 10u);
    // Asked for 1130 bytes, it gives the 6 header bytes left plus 2 whole sectors, 1030; the 100
    // spare bytes make less than a sector and are not filled.
    EXPECT_EQ(f->read(data.data() + 10, 6 + 2 * S + 100), 6u + 2 * S);
    EXPECT_EQ(f->read(data.data() + 16 + 2 * S, 2 * S), 2u * S);
    EXPECT_EQ(f->read(data.data(), data.size()), 0u);
    EXPECT_EQ(f->getPosition(), 4u * S + 16);

    // Version 1 and a size field counting the header too.
    std::vector<unsigned char> expected = blockHeader(1, 4 * S + 16);
    EXPECT_EQ(std::vector<unsigned char>(data.begin(), data.begin() + 16), expected);
    // The version occupies bytes 0..1 and bytes 2..3 are zero, so the first four bytes read as 1.
    EXPECT_EQ(le32(data.data()), 1u);
    EXPECT_EQ(memcmp(data.data() + 16, s->sectorData(0), 4 * S), 0);
    EXPECT_EQ(f->endRead(), nullptr);
}

TEST_F(FluxBlocTest, RestoreTakesWholeSectorsAndKeepsTheRest)
{
    MemorySupport* from = support(4);
    MemorySupport* to = support(4);
    // Zeroed so the final compare proves every sector was written by the stream.
    memset(to->sectorData(0), 0, 4 * S);
    Flux_Bloc* f = stream(to, 0, false);
    f->startWrite();
    // 768 bytes offered, only the one whole sector taken.
    EXPECT_EQ(f->write(from->sectorData(0), S + S / 2), (uint64_t)S);
    // The half sector is offered again with what follows.
    EXPECT_EQ(f->write(from->sectorData(1), 3 * S + 10), 3u * S);
    // Data beyond the last sector is never taken.
    EXPECT_EQ(f->write(from->sectorData(0), S), 0u);
    // Sector 0 is written last, by the end.
    EXPECT_EQ(f->endWrite(), nullptr);
    // After the end all four sectors match, sector 0 included.
    EXPECT_EQ(memcmp(to->sectorData(0), from->sectorData(0), 4 * S), 0);
}

// The same header, however it is cut, restores the same way; its size
// field becomes the stream's size.
TEST_F(FluxBlocTest, BlockHeaderIsTakenInAnyPieces)
{
    // Each case cuts the same header-plus-three-sectors data differently.
    static const struct { const char* why; std::vector<size_t> pieces; } cases[] = {
        { "one byte at a time", std::vector<size_t>(16, 1) },
        { "10 then 6", { 10, 6 } },
        { "with the sectors", { 16 + 3 * S } },
        { "15 then the rest", { 15, 1 + 3 * S } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MemorySupport* from = support(3);
        MemorySupport* to = support(3);
        memset(to->sectorData(0), 0, 3 * S);
        std::vector<unsigned char> data = blockHeader(1, 16 + 3 * S);
        data.insert(data.end(), from->sectorData(0), from->sectorData(0) + 3 * S);

        Flux_Bloc* f = stream(to, 3, false, true, Flux_Bloc::kFlagBlockHeader);
        f->startWrite();
        size_t done = 0;
        for (size_t piece : c.pieces) {
            // Every piece is taken whole, even header pieces shorter than a sector.
            EXPECT_EQ(f->write(data.data() + done, piece), piece);
            done += piece;
        }
        // Cases whose pieces cover only the header send the sectors in one more write.
        if (done < data.size()) {
            EXPECT_EQ(f->write(data.data() + done, data.size() - done), data.size() - done);
        }
        // The header's size field: 16 + 3 * 512 = 1552.
        EXPECT_EQ(f->getSize(), 16 + 3 * S);
        EXPECT_EQ(f->endWrite(), nullptr);
        EXPECT_EQ(memcmp(to->sectorData(0), from->sectorData(0), 3 * S), 0);
        // A good header gives no warning.
        EXPECT_TRUE(warnings.empty());
    }
}

TEST_F(FluxBlocTest, CorruptBlockHeaderStopsOrWarnsUnderNoCrc)
{
    static const struct {
        const char* why;
        uint32_t version;
        bool goodCrc;
        bool noCrc;
        const char* output;
    } cases[] = {
        { "version 2", 2, true, false, "fatal(0): bad header version\n" },
        { "version 2, bad CRC, no_crc", 2, false, true, "fatal(0): bad header version\n" },
        { "bad CRC", 1, false, false,
          "fatal(0): Additional specific header has a bad CRC value.\n" },
        { "bad CRC under no_crc", 1, false, true,
          "warning: Additional specific header has a bad CRC value.\nsize 77777\nrestored\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // printAndExit ends the process, so each case runs in a child and its stdout is compared
        // with the table.
        ChildResult result = runInChild([&] {
            StreamOptions options;
            options.noCrc = c.noCrc;
            MemorySupport* to = support(2);
            Flux_Bloc* f = stream(to, 3, false, true, Flux_Bloc::kFlagBlockHeader);
            // Warnings go to stdout so they appear in order with the lines printed below.
            f->setErrorCallback([](const char* text) { printf("warning: %s\n", text); });
            // A size of 77777 unrelated to the two sectors shows the header's size field becoming
            // the stream's size when the check only warns.
            std::vector<unsigned char> data = blockHeader(c.version, 77777, c.goodCrc);
            std::vector<unsigned char> sectors(2 * S, 0x42);
            f->startWrite();
            // Pieces: the check waits for the 16th byte.
            f->write(data.data(), 7);
            f->write(data.data() + 7, 9);
            // Reached only when the header check did not stop; per the table a wrong version stops
            // even under no_crc, and a bad CRC stops unless no_crc is set.
            printf("size %llu\n", (unsigned long long)f->getSize());
            // Printed only when both sectors were taken and the last byte of sector 1 holds 0x42.
            if (f->write(sectors.data(), sectors.size()) == 2 * S &&
                to->sectorData(1)[S - 1] == 0x42)
                printf("restored\n");
        });
        EXPECT_TRUE(result.exited) << describe(result);
        EXPECT_EQ(result.out, c.output);
    }
}

// The bytes taken must be those the block header announces: a sector more
// or less stops the stream at its end, the held first sector unwritten.
TEST_F(FluxBlocTest, ADataLengthOtherThanTheBlockHeadersStopsTheEnd)
{
    // One sector less (1040) and one more (2064) than the 1552 bytes actually sent.
    for (uint64_t declared : { 16 + 2 * S, 16 + 4 * S }) {
        SCOPED_TRACE(declared);
        ChildResult result = runInChild([&] {
            MemorySupport* to = support(3);
            memset(to->sectorData(0), 0, 3 * S);
            Flux_Bloc* f = stream(to, 3, false, false, Flux_Bloc::kFlagBlockHeader);
            std::vector<unsigned char> data = blockHeader(1, declared);
            // Header followed by three sectors of 0x42.
            data.resize(16 + 3 * S, 0x42);
            f->startWrite();
            f->write(data.data(), data.size());
            // Expected "held": sector 0 is kept back and does not reach the support before the
            // end.
            printf("first sector %s\n", to->sectorData(0)[0] == 0x42 ? "written" : "held");
            // Flushed so the line survives the _exit in printAndExit.
            fflush(stdout);
            free(f->endWrite());
            printf("ended\n");
        });
        // Status 7 is printAndExit's, and the message gives 1552 bytes sent against the declared
        // length.
        EXPECT_TRUE(result.exitedWith(7)) << describe(result);
        EXPECT_EQ(result.out, "first sector held\nfatal(0): The backup holds " +
                                  std::to_string(16 + 3 * S) +
                                  " bytes of data where its element needs " +
                                  std::to_string(declared) + ".\n");
    }
}

TEST_F(FluxBlocTest, SectorMapRecordsAndWritesNothing)
{
    MemorySupport* to = support(5);
    // A map over 5 sectors of S bytes.
    Sector2StreamOffset map(5, S);
    Flux_Bloc* f = stream(to, 3, false, true, Flux_Bloc::kFlagBlockHeader);
    f->setSectorMap(&map);
    std::vector<unsigned char> data = blockHeader(1, 16 + 5 * S);
    data.resize(16 + 5 * S, 0x77);
    // Cleared so that only transfers made by the stream are checked.
    to->transfers.clear();
    f->startWrite();
    // All 2576 bytes are accepted although none reaches the support.
    EXPECT_EQ(f->write(data.data(), data.size()), data.size());
    EXPECT_TRUE(to->transfers.empty());
    // Sector 0 keeps its pattern, not the 0x77 sent.
    EXPECT_NE(to->sectorData(0)[0], 0x77);
    // One zone, the 16 header bytes at stream offset 0.
    ASSERT_EQ(map.getZones().getSize(), 1u);
    EXPECT_EQ(map.getZones()[0].offset, 0u);
    EXPECT_EQ(map.getZones()[0].length, 16u);
    EXPECT_EQ(f->endWrite(), nullptr);
}

TEST_F(FluxBlocTest, EndWriteCountsSectorsAndAlwaysCompletes)
{
    // A failed completion alone stops the run: the element is not on the
    // medium. Beside a wrong count, the count is what the end says.
    static const char* const kCountText =
        "Number of accessed sectors differs\nfrom number of declared sectors for element\n"
        "(3 against 10).";
    static const struct {
        uint64_t written;
        const char* completeText;
        std::string output;
    } cases[] = {
        { 10, "", "end: (null)\ncompletes 1\n" },
        { 10, "complete failed", "fatal(0): complete failed\n" },
        { 3, "", std::string("end: ") + kCountText + "\ncompletes 1\n" },
        { 3, "complete failed", std::string("end: ") + kCountText + "\ncompletes 1\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.completeText);
        ChildResult result = runInChild([&] {
            // TextSupport gives the scripted complete and its call count.
            TextSupport* to = support<TextSupport>(10);
            to->completeText = c.completeText;
            Flux_Bloc* f = stream(to, 0, false);
            f->startWrite();
            std::vector<unsigned char> data(c.written * S, 1);
            f->write(data.data(), data.size());
            char* text = f->endWrite();
            // "(null)" stands in for a null text, which printf's %s is not given.
            printf("end: %s\ncompletes %d\n", text != nullptr ? text : "(null)", to->completes);
            free(text);
        });
        EXPECT_EQ(result.out, c.output) << describe(result);
    }
}

TEST_F(FluxBlocTest, EndReadCountsSectors)
{
    MemorySupport* s = support(10);
    Flux_Bloc* f = stream(s, 0, true);
    f->startRead();
    std::vector<unsigned char> buffer(4 * S);
    // One read of a 4-sector buffer, so the end counts 4 accessed against 10 declared.
    f->read(buffer.data(), buffer.size());
    char* text = f->endRead();
    EXPECT_STREQ(text, "Number of accessed sectors differs\nfrom number of declared sectors for "
                       "element\n(4 against 10).");
    free(text);
}

// Reading a restore stream or writing a save stream is a fault of the
// program: it stops.
TEST_F(FluxBlocTest, WrongDirectionStops)
{
    for (bool reading : { true, false }) {
        SCOPED_TRACE(reading ? "startWrite on a save stream" : "startRead on a restore stream");
        ChildResult result = runInChild([&] {
            // true builds a save stream and then calls startWrite; false builds a restore stream
            // and calls startRead.
            Flux_Bloc* f = stream(support(2), 0, reading);
            if (reading)
                f->startWrite();
            else
                f->startRead();
            printf("went on\n");
        });
        // Status 1, not printAndExit's 7, so this stop does not pass through the stream's fatal
        // callback.
        EXPECT_TRUE(result.exitedWith(1)) << describe(result);
        EXPECT_NE(result.out.find("Support has not been initialized before accessing it."),
                  std::string::npos)
            << describe(result);
    }
}

namespace {

// The least driver over a support: it only has to be in the driver list.
class SupportDriver : public MemoryDriver
{
public:
    explicit SupportDriver(Support_Bloc* s) : MemoryDriver(3, 0, s) {}
};

}  // namespace

TEST_F(FluxBlocTest, RestoreOntoASupportADriverUsesStops)
{
    ChildResult result = runInChild([&] {
        MemorySupport* s = support(2);
        // The driver is left alive so the restore finds it in the driver list.
        new SupportDriver(s);
        stream(s, 0, false)->startWrite();
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(7)) << describe(result);
    EXPECT_EQ(result.out, "fatal(0): Driver for the element to treat is used elsewhere, "
                          "modifying this\nelement will lead to data lost.\n");

    // Another support's driver does not matter.
    MemorySupport* other = support(2);
    MemorySupport* target = support(2);
    // A driver over a different support; the restore onto target must go on past startWrite.
    SupportDriver* driver = new SupportDriver(other);
    Flux_Bloc* f = stream(target, 0, false);
    f->startWrite();
    // Released after the stream has started, so it is in the list throughout.
    driver->release();
}

TEST_F(FluxBlocTest, HoldsUsesWithTheAccessFlagsOfItsType)
{
    // For each type and direction, the locker and writer counts the stream adds; every row expects
    // exactly one more use.
    static const struct { int type; bool reading; int lockers; int writers; } cases[] = {
        { 0, true, 1, 1 },
        { 3, false, 1, 1 },
        { 6, false, 0, 0 },
        { 7, true, 0, 0 },
        { 8, true, 0, 0 },
        { 8, false, 1, 1 },
        { 11, false, 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.reading ? " save" : " restore"));
        MemorySupport* s = support(4);
        size_t index = SupportBlocManager::findSupport(s->getIdentity());
        SupportBlocManager::T_ListeSupport before = SupportBlocManager::getEntry(index);
        // Built directly, not through stream(), so the test deletes it itself and can check the
        // counts go back.
        Flux_Bloc* f = new Flux_Bloc(s, c.type, c.reading, true);
        SupportBlocManager::T_ListeSupport held = SupportBlocManager::getEntry(index);
        EXPECT_EQ(held.uses, before.uses + 1);
        EXPECT_EQ(held.lockers, before.lockers + c.lockers);
        EXPECT_EQ(held.writers, before.writers + c.writers);
        // A copy takes its own use and shares the map.
        Sector2StreamOffset map(4, S);
        f->setSectorMap(&map);
        Flux_Bloc* copy = f->clone();
        EXPECT_EQ(copy->getSectorMap(), &map);
        EXPECT_EQ(SupportBlocManager::getEntry(index).uses, before.uses + 2);
        // The copy adds its own lockers, so they double.
        EXPECT_EQ(SupportBlocManager::getEntry(index).lockers, before.lockers + 2 * c.lockers);
        delete f;
        delete copy;
        SupportBlocManager::T_ListeSupport after = SupportBlocManager::getEntry(index);
        // Deleting both streams gives back every use, locker and writer they held.
        EXPECT_EQ(after.uses, before.uses);
        EXPECT_EQ(after.lockers, before.lockers);
        EXPECT_EQ(after.writers, before.writers);
    }
}

TEST_F(FluxBlocTest, SaveKindRowFollowsFlagsAndType)
{
    // Flags and type paired with the expected save-kind row.
    static const struct { uint8_t flags; int type; const char* row; } cases[] = {
        { 3, 3, "element on itself without swap files" },
        { 3, 0, "element on itself without swap files" },
        { 2, 5, "occupied sectors without swap files" },
        { 1, 3, "element on itself" },
        { 4, 3, "occupied sectors" },
        { 0, 0, "all sectors" },
    };
    MemorySupport* s = support(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Description 1 is the save-kind row.
        char* text = stream(s, c.type, true, true, c.flags)->getDescription(1);
        EXPECT_STREQ(text, c.row);
        free(text);
    }
}

TEST_F(FluxBlocTest, DescriptionsForWindowsAndOptionsFiles)
{
    TextSupport* s = support<TextSupport>(2048);   // 1 MiB
    // The size column's text for 1048576 bytes; freed once both rows are checked.
    char* size = sizeText(2048u * S, true, false);
    char expected[200];
    // Not the same support, and no texts set yet.
    Flux_Bloc* f = stream(s, 0, false, false);
    char* text = f->getDescription(3);
    // A name column padded or cut to 39, a one-character mark, the size right-aligned in 10, and a
    // label of at most 14; here a blank name pattern, no mark and no label.
    snprintf(expected, sizeof(expected), "%-39.39s |  %c  | %10.10s | %-.14s",
             "    |                        |         ", ' ', size, "");
    EXPECT_STREQ(text, expected);
    free(text);
    // Without texts the options-file comment is empty.
    text = f->getDescription(13);
    EXPECT_STREQ(text, "");
    free(text);

    // Kinds 4, 15, 14, 5 and 0 feed descriptions 3, 13, 5 and 0 below.
    s->texts = { { 4, "  1 | Disk 1 (standard access)" }, { 15, "DATA" },
                 { 14, "Options file for a disk.\n" }, { 5, "Disk 1" }, { 0, "Disks" } };
    Flux_Bloc* same = stream(s, 0, false, true);
    text = same->getDescription(3);
    // With same set and these texts: the kind 4 name, an X mark and the kind 15 label.
    snprintf(expected, sizeof(expected), "%-39.39s |  %c  | %10.10s | %-.14s",
             "  1 | Disk 1 (standard access)", 'X', size, "DATA");
    EXPECT_STREQ(text, expected);
    free(text);
    free(size);
    text = same->getDescription(13);
    // The kind 14 comment followed by a line naming the kind 15 label.
    EXPECT_STREQ(text, "Options file for a disk.\nSupport is named: DATA.\n");
    free(text);
    text = same->getDescription(5);
    EXPECT_STREQ(text, "Disk 1");
    free(text);
    text = same->getDescription(0);
    EXPECT_STREQ(text, "Disks");
    free(text);
    text = same->getDescription(17);
    ASSERT_NE(text, nullptr);
    // Description 17 is a help text; only its first 42 characters are checked.
    EXPECT_EQ(std::string(text).substr(0, 42), "This window requests where swap files are.");
    free(text);
    // Kinds with no description give nullptr.
    EXPECT_EQ(same->getDescription(2), nullptr);
    EXPECT_EQ(same->getDescription(99), nullptr);
}

TEST_F(FluxBlocTest, HeaderOptionsAndFileChecks)
{
    TextSupport* s = support<TextSupport>(8);
    Flux_Bloc* f = stream(s, 3, true, true, 3);
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    // Preset to nonzero so the zeroes below prove fillHeader wrote them.
    EnTete::T_RestoreLimits record = { 5, 6, 7 };
    f->fillHeader(&header, &record);
    // Type and flags both 3 are recorded as filesystem type and option.
    EXPECT_EQ(header.filesystemType, 3);
    EXPECT_EQ(header.filesystemOption, 3);
    EXPECT_EQ(header.supportType, Support_Bloc::kIdentityOwn);
    EXPECT_EQ(record.minimumSize, 0u);
    EXPECT_EQ(record.maximumSize, 0u);

    StreamOptions options;
    f->setSwapDirectory("/windows");
    f->applyOptions();
    EXPECT_EQ(options.recordedType, 3);
    EXPECT_EQ(options.recordedSetting, 3);
    EXPECT_EQ(options.onItself, 1);
    EXPECT_EQ(options.withoutSwap, 1);
    EXPECT_EQ(options.swapDirectory, "/windows");
    f->setSwapDirectory(f->getSwapDirectory());   // the same text is kept
    EXPECT_STREQ(f->getSwapDirectory(), "/windows");
    // A null path clears the swap directory.
    f->setSwapDirectory(nullptr);
    EXPECT_EQ(f->getSwapDirectory(), nullptr);

    // Saved onto itself: backup files may be created on the element, and
    // only then.
    EXPECT_EQ(f->checkFileCreation("/x", 0), nullptr);
    // With 1 the stream answers with its support's check text, with 0 it answers null.
    EXPECT_STREQ(f->checkFileCreation("/x", 1), "on the element");
    Flux_Bloc* plain = stream(s, 3, true);
    // Without flags the support's text comes back even for 0.
    EXPECT_STREQ(plain->checkFileCreation("/x", 0), "on the element");
}
