// The whole-support stream: an image saved through the compressed backup
// set and restored byte for byte (cmp judges), restores onto larger
// supports, and the layout it gives a sector map.
#include "imaging/supports/Flux_Bloc_Complet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/NumberText.h"
#include "host/TransferLimits.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/streams/Flux_ZLib.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "support/BackupSetFiles.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/ImageFileSupport.h"
#include "support/MemorySupport.h"
#include "support/ScratchHostDriver.h"
#include "support/StreamBytes.h"
#include "support/StreamPump.h"
#include "support/TestPaths.h"

namespace {

// Sector size used by every support in this file.
const uint16_t S = 512;

// Fatal callback: flushes stdout first, because _exit skips stdio flushing, then ends the whole
// process with code 7, so the message printed before it stays visible.
void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

void printWarning(const char* text)
{
    printf("warning: %s\n", text);
}

// A support with the row name of a save-kind list.
class NamedSupport : public MemorySupport
{
public:
    explicit NamedSupport(uint64_t sectors) : MemorySupport(sectors, S) {}
    // For kind 2 it returns a heap copy of "Disk 1", which the caller must free like the base
    // class's text.
    char* getText(int kind) override
    {
        return kind == 2 ? strdup("Disk 1") : MemorySupport::getText(kind);
    }
};

}  // namespace

// An image of random and blank stretches goes through the compressed set,
// split into several files, and comes back equal.
TEST(Flux_Bloc_Complet, RoundTripThroughCompressedSetIsByteEqual)
{
    initIoLimits();
    ScratchDirectory scratch;
    // 8192 sectors are 4 MiB; the random stretch at 0, the 0x5A run at 2 MiB and the random
    // stretch at 3 MiB + 17, ending at byte 3,645,745, all lie inside it, the last one not aligned
    // to a sector.
    const uint64_t sectors = 8192;
    std::string original = scratch.file("original.img");
    std::string restored = scratch.file("restored.img");
    ASSERT_TRUE(makeSparseImage(original, sectors));
    ASSERT_TRUE(makeSparseImage(restored, sectors));
    fillBytes(original, 0, 1 << 20, 0, true, 7);
    fillBytes(original, 2 << 20, 300000, 0x5A);
    fillBytes(original, (3 << 20) + 17, 500000, 0, true, 8);

    ScratchHostDriver* driver = new ScratchHostDriver(scratch.path());
    IO_Wrapper::setHostDriver(driver);
    // The set is split into files of at most 1 MiB.
    testset::configure(driver->root() + "/set", 1 << 20);

    // Save.
    Fichier* set = testset::createWritingSet(0);
    ASSERT_NE(set, nullptr);
    Flux_ZLib* output = new Flux_ZLib(set, 6);
    output->setFatalErrorCallback(printAndExit);
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;
    testset::makeElementHeader(0, &header, &record);
    output->fillHeader(&header, nullptr);
    set->setHeader(&header, nullptr);
    ImageFileSupport* from = new ImageFileSupport(original);
    from->ensureOpen();
    Flux_Bloc* save = newFluxBlocComplet(from, true, true, 0);
    ASSERT_EQ(save, nullptr) << "no creator registered yet";
    registerFluxBlocComplet();
    save = newFluxBlocComplet(from, true, true, 0);
    ASSERT_NE(save, nullptr);
    save->setFatalErrorCallback(printAndExit);
    PumpResult saving = pumpStreams(save, output);
    EXPECT_TRUE(saving.ok) << (saving.texts.empty() ? "" : saving.texts[0]);
    // Every byte of the image, 8192 * 512 = 4,194,304, must have been read.
    EXPECT_EQ(saving.bytesRead, sectors * S);
    delete save;
    delete output;
    from->releaseOrClose();
    from->release(0);
    // A second file shows the compressed output passed the 1 MiB limit, which the random stretches
    // ensure.
    EXPECT_TRUE(std::ifstream(scratch.file("set.001")).good()) << "the set was not split";

    // Restore.
    Fichier* input = testset::openReadingSet();
    ASSERT_NE(input, nullptr);
    Flux_ZLib* source = new Flux_ZLib(input, 9);
    source->setFatalErrorCallback(printAndExit);
    source->setErrorCallback(printWarning);
    ImageFileSupport* to = new ImageFileSupport(restored);
    to->ensureOpen();
    // The restore stream is told to expect all 8192 saved sectors.
    Flux_Bloc* restore = newFluxBlocComplet(to, false, true, sectors);
    restore->setFatalErrorCallback(printAndExit);
    PumpResult restoring = pumpStreams(source, restore);
    EXPECT_TRUE(restoring.ok) << (restoring.texts.empty() ? "" : restoring.texts[0]);
    delete restore;
    delete source;
    to->releaseOrClose();
    to->release(0);
    IO_Wrapper::clearHostDriver();
    driver->release();
    FluxCreators::wholeSupport = nullptr;

    bool same = false;
    // cmp compares the two images byte for byte and sets same only if they are equal.
    std::string out = runTool("cmp " + shellQuote(original) + " " + shellQuote(restored), &same);
    EXPECT_TRUE(same) << out;
}

// Onto another support, receiving every saved sector is a complete
// restore; onto the very element, the support's whole count is expected.
TEST(Flux_Bloc_Complet, RestoreOntoLargerSupport)
{
    initIoLimits();
    // With a different description, receiving all 1000 saved sectors completes the restore; with
    // the same description the stream expects the support's 2000 sectors and reports the mismatch
    // as one message.
    static const struct { bool same; const char* end; } cases[] = {
        { false, nullptr },
        { true, "Number of accessed sectors differs\nfrom number of declared sectors for "
                "element\n(1000 against 2000)." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.same ? "same description" : "other description");
        MemorySupport* to = new MemorySupport(2000, S);
        to->ensureOpen();
        Flux_Bloc_Complet* stream = new Flux_Bloc_Complet(to, false, c.same, 1000);
        std::vector<uint8_t> data(1000 * S, 0x44);
        PumpResult result = restoreFromBytes(data, stream);
        if (c.end == nullptr) {
            EXPECT_TRUE(result.ok) << result.texts[0];
        } else {
            ASSERT_EQ(result.texts.size(), 1u);
            EXPECT_EQ(result.texts[0], c.end);
        }
        // In both cases the 1000 sectors are written, and sector 1000 onward stays zero.
        EXPECT_EQ(to->sectorData(999)[S - 1], 0x44);
        EXPECT_EQ(to->sectorData(1000)[0], 0);
        delete stream;
        to->releaseOrClose();
        to->release(0);
    }

    // Onto a smaller support the rest of the data is left over.
    MemorySupport* small = new MemorySupport(500, S);
    small->ensureOpen();
    Flux_Bloc_Complet* stream = new Flux_Bloc_Complet(small, false, false, 1000);
    // 1000 sectors are sent to a 500-sector support, so 500 * 512 bytes stay unconsumed.
    PumpResult result = restoreFromBytes(std::vector<uint8_t>(1000 * S, 1), stream);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.remaining, 500u * S);
    delete stream;
    small->releaseOrClose();
    small->release(0);
}

TEST(Flux_Bloc_Complet, MapLaysSectorsOutInOrder)
{
    initIoLimits();
    MemorySupport* to = new MemorySupport(1000, S);
    to->ensureOpen();
    Sector2StreamOffset map(1000, S);
    Flux_Bloc_Complet* stream = new Flux_Bloc_Complet(to, false, true, 1000);
    stream->setSectorMap(&map);
    // With a sector map set, the pass only maps: the support stays zero, as sector 5 shows,
    // although every data byte is 9.
    PumpResult result = restoreFromBytes(std::vector<uint8_t>(1000 * S, 9), stream);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(to->sectorData(5)[0], 0);
    uint32_t count = 4;
    // Sector 10 maps to stream offset 10 * 512 = 5120, and count stays 4 because all four
    // requested sectors are contiguous in the stream.
    EXPECT_EQ(map.lookup(10, count), 10u * S);
    EXPECT_EQ(count, 4u);
    delete stream;
    to->releaseOrClose();
    to->release(0);
}

TEST(Flux_Bloc_Complet, SaveKindRowNamesTheSupport)
{
    initIoLimits();
    NamedSupport* s = new NamedSupport(2048);
    s->ensureOpen();
    Flux_Bloc_Complet* stream = new Flux_Bloc_Complet(s, true, true, 0);
    // sizeText returns a heap string, freed below along with the row.
    char* size = sizeText(2048u * S, true, false);
    char expected[200];
    // The row is the support name padded to 12 characters, an empty column, "all sectors" padded
    // to 20, and the size right-aligned in 10.
    snprintf(expected, sizeof(expected), "%-12.12s |          | %-20.20s | %10.10s |", "Disk 1",
             "all sectors", size);
    char* row = stream->getDescription(1);
    EXPECT_STREQ(row, expected);
    free(row);
    free(size);
    // The clone must be of the same concrete class as the original stream.
    Flux_Bloc* copy = stream->clone();
    EXPECT_NE(dynamic_cast<Flux_Bloc_Complet*>(copy), nullptr);
    delete copy;
    delete stream;
    s->releaseOrClose();
    s->release(0);
}
