// The partition-table stream on images made by Debian's tools: a GPT table
// saved from one disk and restored onto disks of other sizes must satisfy
// sgdisk; an MBR table restored onto another disk keeps that disk's boot
// code (checked byte range by byte range by python3).
#include "imaging/supports/Flux_Table_Partitions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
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

const uint64_t kSourceSectors = 1000000;
const size_t kRecord = 512 + 8;

std::vector<std::string> warnings;
void keepWarning(const char* text)
{
    warnings.push_back(text);
}

void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

std::string script(const char* name)
{
    return std::string(sourceDirectory()) + "/tests/imaging/streams/" + name;
}

// "name value" lines of the GPT oracle.
std::map<std::string, std::string> gptLayout(const std::string& image)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(
        commandOutput("python3 " + shellQuote(script("gpt_layout.py")) + " " + shellQuote(image)));
    std::string name, value;
    while (lines >> name >> value)
        fields[name] = value;
    EXPECT_FALSE(fields.empty()) << "no GPT layout read from " << image;
    return fields;
}

uint64_t number(const std::string& text)
{
    return strtoull(text.c_str(), nullptr, 10);
}

// The partition lines of "sgdisk -p", from the column heads on.
std::string partitionLines(const std::string& sgdisk, const std::string& image)
{
    std::string listing = runTool(sgdisk + " -p " + shellQuote(image));
    size_t heads = listing.find("Number  Start");
    return heads == std::string::npos ? "" : listing.substr(heads);
}

Flux_Table_Partitions* tableStream(Support_Bloc* support, bool gpt, bool reading, bool same,
                                   const FluxCreators::T_SectorList& sectors, uint64_t saved)
{
    Flux_Table_Partitions* stream =
        new Flux_Table_Partitions(support, gpt, reading, same, sectors, saved);
    stream->setErrorCallback(keepWarning);
    stream->setFatalErrorCallback(printAndExit);
    return stream;
}

// A restore stream's list: one entry per record, values unused.
FluxCreators::T_SectorList entriesFor(size_t records)
{
    FluxCreators::T_SectorList list;
    for (size_t i = 0; i < records; ++i)
        list.add(0);
    return list;
}

// A 1,000,000-sector disk partitioned by sgdisk, its table saved by the
// stream.
class GptTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initIoLimits();
        warnings.clear();
        sgdisk = findTool("sgdisk");
        if (sgdisk.empty())
            GTEST_SKIP() << "sgdisk (gdisk) is not installed";
        source = scratch.file("source.img");
        ASSERT_TRUE(makeSparseImage(source, kSourceSectors));
        bool ok = false;
        std::string out = runTool(sgdisk + " -n 1:2048:206847 -t 1:8300 -c 1:root"
                                           " -n 2:206848:411647 -t 2:0700"
                                           " -n 3:411648:800000 -t 3:8200 " +
                                      shellQuote(source),
                                  &ok);
        ASSERT_TRUE(ok) << out;
        sourcePartitions = partitionLines(sgdisk, source);
        ASSERT_FALSE(sourcePartitions.empty());

        // The table's sectors in saving order: the protective MBR, the
        // primary header, its entries, then the backup entries and header.
        std::map<std::string, std::string> layout = gptLayout(source);
        uint64_t primaryEntries = number(layout["primary_entries"]);
        uint64_t backupEntries = number(layout["backup_entries"]);
        uint64_t alternate = number(layout["primary_alternate"]);
        ASSERT_EQ(alternate, kSourceSectors - 1);
        list.add(0);
        list.add(1);
        for (uint64_t s = primaryEntries; s < primaryEntries + 32; ++s)
            list.add(s);
        for (uint64_t s = backupEntries; s <= alternate; ++s)
            list.add(s);

        ImageFileSupport* disk = new ImageFileSupport(source);
        ASSERT_TRUE(disk->isOpen());
        Flux_Table_Partitions* save = tableStream(disk, true, true, true, list, 0);
        PumpResult result = saveToBytes(save, &saved);
        delete save;
        disk->release(0);
        ASSERT_TRUE(result.ok) << result.texts[0];
        ASSERT_EQ(saved.size(), list.getSize() * kRecord);
    }

    // Restores bytes onto a new blank image of the given size.
    // savedCount: the saved disk's sector count as the backup gives it.
    PumpResult restore(const std::vector<uint8_t>& bytes, const std::string& image,
                       uint64_t sectors, bool same, Sector2StreamOffset* map = nullptr,
                       uint64_t savedCount = kSourceSectors)
    {
        EXPECT_TRUE(makeSparseImage(image, sectors));
        ImageFileSupport* disk = new ImageFileSupport(image);
        disk->ensureOpen();
        Flux_Table_Partitions* stream =
            tableStream(disk, true, false, same, entriesFor(list.getSize()), savedCount);
        stream->setSectorMap(map);
        // A small buffer cuts records across passes.
        PumpResult result = restoreFromBytes(bytes, stream, 3 * kRecord + 100);
        delete stream;
        disk->releaseOrClose();
        disk->release(0);
        return result;
    }

    // The saved record of a sector, so that a case can damage it.
    uint8_t* savedSector(size_t record) { return saved.data() + record * kRecord + 8; }

    ScratchDirectory scratch;
    std::string sgdisk;
    std::string source;
    std::string sourcePartitions;
    FluxCreators::T_SectorList list;
    std::vector<uint8_t> saved;
};

}  // namespace

TEST_F(GptTable, RestoredTableMovesWithTheEndOfTheDisk)
{
    static const struct { uint64_t sectors; bool same; const char* chs; } cases[] = {
        { 1200000, false, nullptr },
        { 1000000, true, nullptr },
        { 950000, false, nullptr },
        // Above 2^32 sectors: the protective entry is full and its end CHS
        // cannot be given.
        { 4294967296ull + 10000, false, "ffffff" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectors) + (c.same ? " same" : " other"));
        std::string target = scratch.file("target.img");
        PumpResult result = restore(saved, target, c.sectors, c.same);
        ASSERT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
        EXPECT_TRUE(warnings.empty());

        bool ok = false;
        std::string verify = runTool(sgdisk + " -v " + shellQuote(target), &ok);
        EXPECT_TRUE(ok) << verify;
        EXPECT_NE(verify.find("No problems found."), std::string::npos) << verify;
        EXPECT_EQ(partitionLines(sgdisk, target), sourcePartitions);

        std::map<std::string, std::string> layout = gptLayout(target);
        uint64_t last = c.sectors - 1;
        uint64_t size = last > 0xFFFFFFFFull ? 0xFFFFFFFFull : last;
        EXPECT_EQ(layout["protective_size"], std::to_string(size));
        if (c.chs != nullptr) {
            EXPECT_EQ(layout["protective_end_chs"], c.chs);
        }
        EXPECT_EQ(layout["primary_alternate"], std::to_string(last));
        EXPECT_EQ(layout["primary_last_usable"], std::to_string(last - 33));
        EXPECT_EQ(layout["primary_crc_ok"], "1");
        EXPECT_EQ(layout["backup_my"], std::to_string(last));
        EXPECT_EQ(layout["backup_entries"], std::to_string(last - 32));
        EXPECT_EQ(layout["backup_last_usable"], std::to_string(last - 33));
        EXPECT_EQ(layout["backup_crc_ok"], "1");
        EXPECT_EQ(layout["backup_entries_crc_ok"], "1");
        unlink(target.c_str());
    }
}

// A saved header whose size field is damaged must not make the CRC run
// over bytes that are not there: the header is written as saved and the
// user told. A damaged primary header leaves the whole table where it was.
TEST_F(GptTable, HeaderOfImpossibleSizeIsWrittenAsSaved)
{
    static const struct { bool primary; uint32_t size; } cases[] = {
        { true, 600 }, { true, 91 }, { true, 0xFFFFFFFF }, { false, 513 }, { false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.primary ? "primary " : "backup ") + std::to_string(c.size));
        warnings.clear();
        std::vector<uint8_t> damaged = saved;
        size_t record = c.primary ? 1 : list.getSize() - 1;
        uint8_t* header = damaged.data() + record * kRecord + 8;
        memcpy(header + 12, &c.size, 4);
        std::string target = scratch.file("target.img");
        PumpResult result = restore(damaged, target, 1200000, false);
        EXPECT_TRUE(result.ok);

        uint64_t savedAt = c.primary ? 1 : kSourceSectors - 1;
        uint64_t writtenAt = c.primary ? 1 : 1200000 - 1;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "GPT header of sector " + std::to_string(savedAt) +
                                   " gives a header size of " + std::to_string(c.size) +
                                   " bytes that is not valid,\nit is written as saved.");
        EXPECT_EQ(readBytes(target, writtenAt * 512, 512), std::string((char*)header, 512));
        std::map<std::string, std::string> layout = gptLayout(target);
        if (c.primary) {
            // Nothing moved: the backup half lies where it was saved.
            EXPECT_EQ(readBytes(target, (kSourceSectors - 1) * 512, 512),
                      std::string((char*)savedSector(list.getSize() - 1), 512));
        } else {
            EXPECT_EQ(layout["primary_alternate"], "1199999");
            EXPECT_EQ(layout["primary_crc_ok"], "1");
        }
        unlink(target.c_str());
    }
}

// A table whose sectors lie beyond the saved disk's end, or would be
// moved beyond the destination's, is refused before its first sector is
// written.
TEST_F(GptTable, TableThatDoesNotFitIsRefusedBeforeAnyWrite)
{
    static const struct { uint64_t savedCount; uint64_t sectors; } cases[] = {
        { 0, kSourceSectors },        // the backup half moves past the end
        { 1, kSourceSectors },
        { 500000, kSourceSectors },   // the backup half lies past the saved end
        { kSourceSectors, 20 },       // the primary entries do not fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.savedCount) + " onto " + std::to_string(c.sectors));
        std::string target = scratch.file("target.img");
        ChildResult result = runInChild([&] {
            restore(saved, target, c.sectors, false, nullptr, c.savedCount);
            printf("went on\n");
        });
        EXPECT_TRUE(result.exitedWith(7)) << describe(result);
        EXPECT_EQ(result.out, "fatal(0): The saved partition table does not fit the disk it was "
                              "saved from\nor the destination disk: nothing is written.\n");
        // Sector 0 comes first: it is still blank.
        EXPECT_EQ(readBytes(target, 0, 1024), std::string(1024, '\0'));
        unlink(target.c_str());
    }
}

TEST_F(GptTable, MissingProtectiveEntryIsReportedAndLeft)
{
    std::vector<uint8_t> damaged = saved;
    damaged[8 + 446 + 4] = 0x07;
    std::string target = scratch.file("target.img");
    PumpResult result = restore(damaged, target, 1200000, false);
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Protective MBR definition was not found, it is not updated.");
    EXPECT_EQ(readBytes(target, 0, 512), std::string((char*)damaged.data() + 8, 512));
    // The rest of the table still moves.
    std::map<std::string, std::string> layout = gptLayout(target);
    EXPECT_EQ(layout["backup_my"], "1199999");
}

TEST_F(GptTable, MappingPassFindsEachSectorAfterItsNumber)
{
    Sector2StreamOffset map(kSourceSectors, 512);
    std::string target = scratch.file("target.img");
    PumpResult result = restore(saved, target, kSourceSectors, true, &map);
    EXPECT_TRUE(result.ok);
    // Nothing written: the image is still blank.
    EXPECT_EQ(readBytes(target, 512, 512), std::string(512, '\0'));
    for (size_t i = 0; i < list.getSize(); i += 7) {
        SCOPED_TRACE(i);
        uint32_t count = 1;
        EXPECT_EQ(map.lookup(list[i], count), i * kRecord + 8);
        EXPECT_EQ(count, 1u);
    }
    uint32_t count = 4;
    map.lookup(500000, count);
    EXPECT_EQ(count, 0u);
}

TEST_F(GptTable, SizeCountsSectorsOnlyAndHeaderCountsRecords)
{
    ImageFileSupport* disk = new ImageFileSupport(source);
    Flux_Table_Partitions* stream = tableStream(disk, true, true, true, list, 0);
    EXPECT_EQ(stream->getSize(), list.getSize() * 512);
    EXPECT_EQ(stream->getMemoryNeeded(), 131072u);
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    stream->fillHeader(&header, nullptr);
    EXPECT_EQ(header.filesystemType, 11);
    EXPECT_EQ(header.partitionDescription.sectorCount, list.getSize());
    delete stream;

    FluxCreators::T_SectorList many = entriesFor(300);
    stream = tableStream(disk, false, true, true, many, 0);
    EXPECT_EQ(stream->getMemoryNeeded(), 300u * kRecord);
    delete stream;
    disk->release(0);
}

namespace {

// Two MBR disks made by sfdisk with their own boot code, signature and
// partitions: A is saved, B receives.
class MbrDisks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initIoLimits();
        warnings.clear();
        sfdisk = findTool("sfdisk");
        if (sfdisk.empty())
            GTEST_SKIP() << "sfdisk (fdisk) is not installed";
        a = scratch.file("a.img");
        b = scratch.file("b.img");
        make(a, "label-id: 0x11223344\n2048,10240,83\n12288,8192,7\n", 1);
        make(b, "label-id: 0x55667788\n4096,4096,c\n", 2);
    }

    void make(const std::string& image, const std::string& table, unsigned seed)
    {
        ASSERT_TRUE(makeSparseImage(image, 40960));
        bool ok = false;
        std::string out = runTool("printf '" + table + "' | " + sfdisk + " --no-reread --no-tell-kernel -q " +
                                      shellQuote(image),
                                  &ok);
        ASSERT_TRUE(ok) << out;
        fillBytes(image, 0, 440, 0, true, seed);                 // boot code
        fillBytes(image, 444, 2, seed == 1 ? 0xA1 : 0xB2);       // bytes 444-445
    }

    std::string ranges(const std::string& result, const std::string& spec)
    {
        return commandOutput("python3 " + shellQuote(script("mbr_ranges.py")) + " " +
                             shellQuote(result) + " " + shellQuote(a) + " " + shellQuote(b) + " " +
                             spec);
    }

    // sfdisk's dump with the image's own path taken out, so that two
    // images compare by their tables alone.
    std::string dump(const std::string& image)
    {
        std::string out = runTool(sfdisk + " -d " + shellQuote(image));
        for (size_t at; (at = out.find(image)) != std::string::npos;)
            out.replace(at, image.size(), "DISK");
        return out;
    }

    ScratchDirectory scratch;
    std::string sfdisk;
    std::string a;
    std::string b;
};

}  // namespace

TEST_F(MbrDisks, RestoredTableKeepsTheDiskBootCode)
{
    std::string expectedTable = dump(a);
    ImageFileSupport* from = new ImageFileSupport(a);
    FluxCreators::T_SectorList list;
    list.add(0);
    Flux_Table_Partitions* save = tableStream(from, false, true, true, list, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(saveToBytes(save, &bytes).ok);
    delete save;
    from->release(0);

    ImageFileSupport* to = new ImageFileSupport(b);
    to->ensureOpen();
    Flux_Table_Partitions* restore = tableStream(to, false, false, false, list, 40960);
    PumpResult result = restoreFromBytes(bytes, restore);
    EXPECT_TRUE(result.ok);
    delete restore;
    to->releaseOrClose();
    to->release(0);

    EXPECT_EQ(ranges(b, "0-440:B 440-444:A 444-446:B 446-510:A 510-512:A"), "ok\n");
    // B now carries A's signature and partitions.
    std::string table = dump(b);
    EXPECT_EQ(table, expectedTable);
    EXPECT_NE(table.find("0x11223344"), std::string::npos) << table;
}

TEST_F(MbrDisks, UnreadableSectorZeroStops)
{
    ChildResult result = runInChild([] {
        MemorySupport* disk = new MemorySupport(100);
        disk->ensureOpen();
        disk->failRead(0);
        FluxCreators::T_SectorList list;
        list.add(0);
        Flux_Table_Partitions* stream = tableStream(disk, false, false, false, list, 100);
        std::vector<uint8_t> record(kRecord, 0);
        stream->startWrite();
        stream->write(record.data(), record.size());
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(7)) << describe(result);
    EXPECT_EQ(result.out, "fatal(0): A sector containing parameters for filesystem cannot be read.\n");
}
