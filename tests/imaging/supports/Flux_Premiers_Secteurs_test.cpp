// The first-sectors stream: saved and restored counts that differ, the
// destination's partition table and signature kept (checked on sfdisk
// images by python3), the write window, the map and the header fields.
#include "imaging/supports/Flux_Premiers_Secteurs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/TransferLimits.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/ImageFileSupport.h"
#include "support/MemorySupport.h"
#include "support/StreamBytes.h"
#include "support/TestPaths.h"

namespace {

// Sector size in bytes for the supports and data built here.
const uint16_t S = 512;

void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

// Warnings are dropped so nothing extra reaches the output the child tests compare.
void ignoreWarning(const char*) {}

// Builds a first-sectors stream over the destination count and the saved count and wires its
// callbacks; the caller deletes it.
Flux_Premiers_Secteurs* firstSectors(Support_Bloc* support, int type, bool reading, bool same,
                                     uint64_t count, uint64_t saved)
{
    Flux_Premiers_Secteurs* stream =
        new Flux_Premiers_Secteurs(support, type, reading, same, count, saved);
    stream->setErrorCallback(ignoreWarning);
    stream->setFatalErrorCallback(printAndExit);
    return stream;
}

}  // namespace

// Saved areas of other sizes than the destination's: the saved sectors
// that fit are written, the others consumed, and the counts must agree
// with what the backup announced.
TEST(Flux_Premiers_Secteurs, RestoresSavedSectorsIntoAnotherCount)
{
    initIoLimits();
    // count is the stream's sector count, savedCount what the backup announced, written and
    // skipped the sectors expected on the support and consumed without writing.
    static const struct {
        uint64_t count;
        uint64_t savedCount;
        uint64_t written;
        uint64_t skipped;
        const char* end;
    } cases[] = {
        { 2048, 63, 63, 0, nullptr },
        { 32, 63, 32, 31, nullptr },
        { 2048, 64, 63, 0,
          "All sectors were not written or more sectors were written than expected." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.savedCount) + " into " + std::to_string(c.count));
        MemorySupport* from = new MemorySupport(4096, S);
        from->fillPattern();
        MemorySupport* to = new MemorySupport(4096, S);
        // The destination's own signature and partition entries.
        memset(to->sectorData(0) + 440, 0x5A, 4);
        memset(to->sectorData(0) + 446, 0x6B, 64);
        // Always 63 sectors of data, whatever savedCount says.
        std::vector<uint8_t> data(from->sectorData(0), from->sectorData(0) + 63 * S);

        Flux_Premiers_Secteurs* stream = firstSectors(to, 7, false, false, c.count, c.savedCount);
        // The third argument, 10 * S + 7, is not a multiple of S.
        PumpResult result = restoreFromBytes(data, stream, 10 * S + 7);
        // Every byte is consumed, including the 31 sectors not written in the second case.
        EXPECT_EQ(result.remaining, 0u);
        EXPECT_EQ(stream->getSkipped(), c.skipped);
        if (c.end == nullptr) {
            EXPECT_TRUE(result.texts.empty()) << result.texts[0];
        } else {
            ASSERT_EQ(result.texts.size(), 1u);
            EXPECT_EQ(result.texts[0], c.end);
        }
        delete stream;

        // Sector 0: the saved boot code, the destination's table.
        EXPECT_EQ(memcmp(to->sectorData(0), from->sectorData(0), 440), 0);
        EXPECT_EQ(to->sectorData(0)[440], 0x5A);
        EXPECT_EQ(to->sectorData(0)[509], 0x6B);
        EXPECT_EQ(memcmp(to->sectorData(0) + 510, from->sectorData(0) + 510, 2), 0);
        EXPECT_EQ(memcmp(to->sectorData(1), from->sectorData(1), (c.written - 1) * S), 0);
        // The destination was never filled, so the sector after the written ones still reads zero.
        EXPECT_EQ(to->sectorData(c.written)[0], 0);
        // The window is closed again: the unopened support takes no write.
        EXPECT_FALSE(to->writeSectorsChecked(0, 1, data.data(), nullptr, false));
        from->release(0);
        to->release(0);
    }
}

TEST(Flux_Premiers_Secteurs, UnreadableSectorZeroStops)
{
    ChildResult result = runInChild([] {
        MemorySupport* disk = new MemorySupport(100);
        // Sector 0 of the destination cannot be read.
        disk->failRead(0);
        Flux_Premiers_Secteurs* stream = firstSectors(disk, 6, false, false, 1, 1);
        std::vector<uint8_t> sector(S, 0);
        stream->startWrite();
        stream->write(sector.data(), sector.size());
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(7)) << describe(result);
    // The failed read of sector 0 stops through printAndExit with status 7.
    EXPECT_EQ(result.out, "fatal(0): A sector containing parameters for filesystem cannot be read.\n");
}

TEST(Flux_Premiers_Secteurs, MappingPassMapsEverySavedSector)
{
    initIoLimits();
    MemorySupport* to = new MemorySupport(100);
    Sector2StreamOffset map(100, S);
    // 32 destination sectors, 63 saved.
    Flux_Premiers_Secteurs* stream = firstSectors(to, 7, false, false, 32, 63);
    stream->setSectorMap(&map);
    std::vector<uint8_t> data(63 * S, 0x33);
    PumpResult result = restoreFromBytes(data, stream, 10 * S);
    EXPECT_TRUE(result.ok);
    delete stream;
    // Mapping pass: nothing reaches the support.
    EXPECT_TRUE(to->transfers.empty());
    // One mapping covers all 63 saved sectors from stream offset 0 at sector 0, beyond the 32 the
    // destination count gives.
    ASSERT_EQ(map.getMappings().getSize(), 1u);
    EXPECT_EQ(map.getMappings()[0].offset, 0u);
    EXPECT_EQ(map.getMappings()[0].firstSector, 0u);
    EXPECT_EQ(map.getMappings()[0].sectorCount, 63u);
    to->release(0);
}

TEST(Flux_Premiers_Secteurs, HeaderSizesAndTexts)
{
    initIoLimits();
    // at58 and at94 are the expected diskSectorCount and partition sectorCount header fields.
    static const struct {
        int type;
        bool partition;
        uint64_t at58;
        uint64_t at94;
        const char* row;
        const char* comment;
    } cases[] = {
        { 6, false, 0, 1, "master boot record", "Options file for master boot record of a disk.\n" },
        { 7, false, 0, 63, "first sectors", "Options file for first sectors (63) of a disk.\n" },
        { 9, true, 3, 0, "boot sector", "Options file for boot sector of an element.\n" },
        { 10, true, 4, 0, "super block", "Options file for super block sectors of an element.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        MemorySupport* s = new MemorySupport(1000);
        s->ensureOpen();
        s->setRetry(!c.partition);
        // Sector counts 1, 63, 3 and 4 for types 6, 7, 9 and 10.
        uint64_t count = c.type == 6 ? 1 : c.type == 7 ? 63 : c.type == 9 ? 3 : 4;
        Flux_Premiers_Secteurs* stream = firstSectors(s, c.type, true, true, count, 0);
        EnTete::T_Header header;
        memset(&header, 0, sizeof(header));
        stream->fillHeader(&header, nullptr);
        EXPECT_EQ(header.filesystemType, c.type);
        EXPECT_EQ(header.diskDescription.diskSectorCount, c.at58);
        EXPECT_EQ(header.partitionDescription.sectorCount, c.at94);
        EXPECT_EQ(stream->getSectorCount(), count);
        // 131072 bytes for each of these small counts.
        EXPECT_EQ(stream->getMemoryNeeded(), 131072u);
        char* text = stream->getDescription(1);
        EXPECT_STREQ(text, c.row);
        free(text);
        text = stream->getDescription(13);
        EXPECT_STREQ(text, c.comment);
        free(text);
        text = stream->getDescription(5);
        // Description 5 is the row after a newline.
        EXPECT_EQ(std::string(text), std::string("\n") + c.row);
        free(text);
        // The disk areas belong to no name of the support.
        s->addName("/dev/test", true);
        EXPECT_EQ(stream->getSupportNames().getSize(), c.type <= 7 ? 0u : 1u);
        delete stream;
        s->releaseOrClose();
        s->release(0);
    }
    MemorySupport* big = new MemorySupport(4096);
    Flux_Premiers_Secteurs* stream = firstSectors(big, 7, false, false, 300, 2048);
    // With 2048 saved sectors the memory needed is 2048 * 512 = 1048576.
    EXPECT_EQ(stream->getMemoryNeeded(), 2048u * S);
    delete stream;
    big->release(0);
}

// A master boot record saved from one sfdisk disk and restored onto
// another: the boot code comes from the backup, the signature and the
// partition entries stay the destination's.
TEST(Flux_Premiers_Secteurs, MasterBootRecordKeepsTheDiskTable)
{
    initIoLimits();
    std::string sfdisk = findTool("sfdisk");
    if (sfdisk.empty())
        GTEST_SKIP() << "sfdisk (fdisk) is not installed";
    ScratchDirectory scratch;
    std::string a = scratch.file("a.img");
    std::string b = scratch.file("b.img");
    // Two tables with different label ids and partitions.
    const char* tables[2] = { "label-id: 0x11223344\n2048,10240,83\n12288,8192,7\n",
                              "label-id: 0x55667788\n4096,4096,c\n" };
    std::string images[2] = { a, b };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(makeSparseImage(images[i], 40960));
        bool ok = false;
        std::string out = runTool(std::string("printf '") + tables[i] + "' | " + sfdisk +
                                      " --no-reread --no-tell-kernel -q " + shellQuote(images[i]),
                                  &ok);
        ASSERT_TRUE(ok) << out;
        // The boot-code area and bytes 444..445 get values that differ between the images, so the
        // check script can tell which image each range came from.
        fillBytes(images[i], 0, 440, 0, true, i + 1);
        fillBytes(images[i], 444, 2, i == 0 ? 0xA1 : 0xB2);
    }
    // Dumped before the restore to compare with the dump after it.
    std::string tableOfB = runTool(sfdisk + " -d " + shellQuote(b));

    ImageFileSupport* from = new ImageFileSupport(a);
    Flux_Premiers_Secteurs* save = firstSectors(from, 6, true, true, 1, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(saveToBytes(save, &bytes).ok);
    // Type 6 saves exactly one 512-byte sector.
    ASSERT_EQ(bytes.size(), 512u);
    delete save;
    from->release(0);

    ImageFileSupport* to = new ImageFileSupport(b);
    Flux_Premiers_Secteurs* restore = firstSectors(to, 6, false, false, 1, 1);
    PumpResult result = restoreFromBytes(bytes, restore);
    EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
    delete restore;
    to->release(0);

    std::string script = std::string(sourceDirectory()) + "/tests/imaging/streams/mbr_ranges.py";
    // Ranges marked A must match a (boot code, bytes 444..445 and the two at 510) and ranges
    // marked B must stay as in b (bytes 440..443 and the partition entries).
    EXPECT_EQ(commandOutput("python3 " + shellQuote(script) + " " + shellQuote(b) + " " +
                            shellQuote(a) + " " + shellQuote(b) + " " +
                            "0-440:A 440-444:B 444-446:A 446-510:B 510-512:A"),
              "ok\n");
    // sfdisk still reads the same table from b.
    EXPECT_EQ(runTool(sfdisk + " -d " + shellQuote(b)), tableOfB);
}
