// Stream choice of a support, with fake filesystem streams registered: the
// order in which filesystems are tried, the "filesystem=" choice, the
// boot-sector area, and the checks that accept or refuse a backup.
#include "imaging/supports/Support_Bloc.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "host/TransferLimits.h"
#include "imaging/io/DriverManager.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"
#include "support/MemorySupport.h"
#include "support/StreamOptions.h"

namespace {

// What the fake filesystem creators were asked, in order.
struct Call
{
    // Header type 1-5 of the fake that was called.
    int type;
    bool reading;
    // Whether the creator was asked for a stream that keeps the same description.
    bool same;
    // Restore limits as the creators received them; detection passes 0 for both.
    uint64_t minimum;
    uint64_t maximum;
};
// Shared log filled by the fakes; SetUp and most cases clear it first.
std::vector<Call> calls;

// The name a fake boot sector carries at byte 3, by header type 1-5.
const char* const kMarkers[6] = { "", "FAT12", "FAT16", "FAT32", "EXT2", "NTFS" };

// A save stream only when the support's sector 0 carries the marker of
// its filesystem; a restore stream always.
template <int Type>
Flux_Bloc* fakeFilesystem(Support_Bloc* support, bool reading, bool same, uint64_t minimum,
                          uint64_t maximum)
{
    // The call is logged before the marker check, so a refused attempt still counts as tried.
    calls.push_back({ Type, reading, same, minimum, maximum });
    if (reading) {
        unsigned char sector[512];
        support->readSectorsChecked(0, 1, sector, nullptr);
        // The comparison includes the terminating zero, so the marker must be the whole string at
        // byte 3, not just a prefix.
        if (memcmp(sector + 3, kMarkers[Type], strlen(kMarkers[Type]) + 1) != 0)
            return nullptr;
    }
    return new Flux_Bloc(support, Type, reading, same);
}

// The NTFS creator takes no minimum, so it logs 0, which is why the restore test expects minimum 0
// for type 5.
Flux_Bloc* fakeNtfs(Support_Bloc* support, bool reading, bool same, uint64_t maximum)
{
    return fakeFilesystem<5>(support, reading, same, 0, maximum);
}

// Boot-area counts told apart by driver kind: kind k answers 10 + k.
template <int Kind>
int detectionCount(int)
{
    // For example, driver kind 4 answers 14, so each sector count below shows which kind was used.
    return 10 + Kind;
}

// The log reduced to the order of types tried.
std::vector<int> typesTried()
{
    std::vector<int> types;
    for (const Call& c : calls)
        types.push_back(c.type);
    return types;
}

// Joins the types as text so that a failed comparison shows both orders.
std::string describeTypes(const std::vector<int>& types)
{
    std::string text;
    for (int t : types)
        text += std::to_string(t) + " ";
    return text;
}

class StreamChoice : public ::testing::Test
{
protected:
    // Installs the real whole-support and first-sectors creators, the five filesystem fakes, and
    // driver kinds 1-5 whose only hook is the detection count.
    void SetUp() override
    {
        initIoLimits();
        calls.clear();
        registerFluxBlocComplet();
        registerFluxPremiersSecteurs();
        FluxCreators::fat12 = fakeFilesystem<1>;
        FluxCreators::fat16 = fakeFilesystem<2>;
        FluxCreators::fat32 = fakeFilesystem<3>;
        FluxCreators::ext2 = fakeFilesystem<4>;
        FluxCreators::ntfs = fakeNtfs;
        DriverManager::registerDriverType(1, { nullptr, detectionCount<1>, nullptr });
        DriverManager::registerDriverType(2, { nullptr, detectionCount<2>, nullptr });
        DriverManager::registerDriverType(3, { nullptr, detectionCount<3>, nullptr });
        DriverManager::registerDriverType(4, { nullptr, detectionCount<4>, nullptr });
        DriverManager::registerDriverType(5, { nullptr, detectionCount<5>, nullptr });
    }
    void TearDown() override
    {
        // Kept streams are deleted first, then each support's registration use is given back;
        // creators and driver kinds are cleared so later tests find none.
        for (Flux_Bloc* s : streams)
            delete s;
        for (Support_Bloc* s : supports)
            s->release(0);
        FluxCreators::wholeSupport = nullptr;
        FluxCreators::firstSectors = nullptr;
        FluxCreators::fat12 = FluxCreators::fat16 = FluxCreators::fat32 = nullptr;
        FluxCreators::ext2 = nullptr;
        FluxCreators::ntfs = nullptr;
        for (int kind = 1; kind <= 5; ++kind)
            DriverManager::registerDriverType(kind, { nullptr, nullptr, nullptr });
    }

    // A support whose boot sector says filesystem (header type 1-5, or 0
    // for none).
    MemorySupport* support(uint64_t sectors, int filesystem)
    {
        MemorySupport* s = new MemorySupport(sectors, 512);
        // Filesystem 0 leaves sector 0 as it was, so no fake accepts it.
        if (filesystem != 0)
            memcpy(s->sectorData(0) + 3, kMarkers[filesystem], strlen(kMarkers[filesystem]) + 1);
        supports.push_back(s);
        return s;
    }
    // Records a stream for TearDown; a null result passes through unchanged.
    Flux_Bloc* keep(Flux_Bloc* stream)
    {
        if (stream != nullptr)
            streams.push_back(stream);
        return stream;
    }

    std::vector<Flux_Bloc*> streams;
    std::vector<Support_Bloc*> supports;
};

}  // namespace

// The partition type chooses the first filesystem tried, and -force adds the others in the order
// 3, 5, 4, 2, 1 after it. Extended types 0x05, 0x0F and 0x85 try nothing, and so does an unknown
// type without -force. Type 0 tries everything. The support has no marker, so every attempt fails.
TEST_F(StreamChoice, CandidatesFollowThePartitionTypeAndForce)
{
    static const struct { uint8_t partitionType; bool force; std::vector<int> tried; } cases[] = {
        { 0x01, false, { 1 } },
        { 0x11, true, { 1, 3, 5, 4, 2 } },
        { 0x06, false, { 2 } },
        { 0xC6, true, { 2, 3, 5, 4, 1 } },
        { 0x07, false, { 5 } },
        { 0x27, true, { 5, 3, 4, 2, 1 } },
        { 0x0C, false, { 3 } },
        { 0x1B, true, { 3, 5, 4, 2, 1 } },
        { 0x83, false, { 4 } },
        { 0x83, true, { 4, 3, 5, 2, 1 } },
        { 0x05, false, {} },
        { 0x0F, true, {} },             // extended: nothing, even with -force
        { 0x85, true, {} },
        { 0x00, false, { 3, 5, 4, 2, 1 } },
        { 0x00, true, { 3, 5, 4, 2, 1 } },
        { 0x42, false, {} },
        { 0x42, true, { 3, 5, 4, 2, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.partitionType) + (c.force ? " -force" : ""));
        StreamOptions options;
        options.force = c.force;
        calls.clear();
        bool selected = true;
        // selected starts true so the test can see the call set it to false when no option chose
        // the stream.
        EXPECT_EQ(support(100, 0)->detectFilesystemStream(&selected, c.partitionType, 1), nullptr);
        EXPECT_FALSE(selected);
        EXPECT_EQ(describeTypes(typesTried()), describeTypes(c.tried));
        // Detection always asks for a reading, same-description stream with zero limits.
        for (const Call& call : calls) {
            EXPECT_TRUE(call.reading);
            EXPECT_TRUE(call.same);
            EXPECT_EQ(call.minimum, 0u);
            EXPECT_EQ(call.maximum, 0u);
        }
    }
}

// The first fake that accepts the marker gives the stream. Without -force a FAT32 or Linux type
// stops after its own filesystem, so NTFS or FAT in it is not found.
TEST_F(StreamChoice, FirstFilesystemFoundWins)
{
    static const struct {
        uint8_t partitionType;
        int filesystem;
        bool force;
        int found;   // -1: no stream
    } cases[] = {
        { 0x0C, 5, true, 5 },      // FAT32 partition holding NTFS: FAT32 tried, then NTFS
        { 0x0C, 5, false, -1 },
        { 0x83, 3, false, -1 },    // a FAT filesystem in a Linux partition
        { 0x83, 1, true, 1 },
        { 0x00, 4, false, 4 },     // a floppy or device: every filesystem tried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.partitionType) + " holding " +
                     kMarkers[c.filesystem]);
        StreamOptions options;
        options.force = c.force;
        Flux_Bloc* stream = keep(support(100, c.filesystem)->detectFilesystemStream(
            nullptr, c.partitionType, 1));
        if (c.found < 0) {
            EXPECT_EQ(stream, nullptr);
        } else {
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(stream->getFilesystemType(), c.found);
            EXPECT_TRUE(stream->isReading());
        }
    }
}

// "filesystem=" builds exactly the stream it names; boot-sector and
// superblock choices must agree with the filesystem found.
TEST_F(StreamChoice, OptionsChooseExactlyOneStream)
{
    static const struct {
        int option;
        int filesystem;
        int type;        // -1: no stream
        uint64_t count;  // sector count of a first-sectors stream
        std::vector<int> tried;
    } cases[] = {
        { 0, 5, 0, 100, {} },
        { 3, 5, -1, 0, { 3 } },
        { 5, 5, 5, 0, { 5 } },
        { 9, 4, -1, 0, { 3, 5, 4 } },       // ext2 found: a superblock, not a boot sector
        { 9, 1, 9, 11, { 3, 5, 4, 2, 1 } },
        { 9, 5, 9, 14, { 3, 5 } },          // NTFS is driver kind 4
        { 10, 4, 10, 15, { 3, 5, 4 } },     // ext2 is driver kind 5
        { 6, 3, -1, 0, {} },
        { 11, 3, -1, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("filesystem=" + std::to_string(c.option) + " on " + kMarkers[c.filesystem]);
        StreamOptions options;
        options.filesystem = c.option;
        // -force is set in every case, yet the tried lists stay those of the option.
        options.force = true;   // the choice does not widen with it
        calls.clear();
        bool selected = false;
        Flux_Bloc* stream =
            keep(support(100, c.filesystem)->detectFilesystemStream(&selected, 0x0C, 7));
        // A filesystem option always marks the stream as chosen, even when no stream results.
        EXPECT_TRUE(selected);
        EXPECT_EQ(describeTypes(typesTried()), describeTypes(c.tried));
        if (c.type < 0) {
            EXPECT_EQ(stream, nullptr);
            continue;
        }
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getFilesystemType(), c.type);
        if (c.count != 0) {
            EXPECT_EQ(stream->getSectorCount(), c.count);
        }
    }

    // Without the flag pointer the options are not looked at.
    StreamOptions options;
    options.filesystem = 0;
    // With a null flag pointer, filesystem=0 is not applied and ordinary detection finds FAT32.
    Flux_Bloc* stream = keep(support(100, 3)->detectFilesystemStream(nullptr, 0x0C, 7));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getFilesystemType(), 3);
}

// A boot-sector request (9) on ext2 becomes a superblock (10) of 15 sectors, and 10 on FAT16
// becomes 9 of 12. A strict request refuses that swap. When nothing is found, the request keeps
// its own count of 7 unless that count is 0. Type 6 is neither a boot sector nor a superblock.
TEST_F(StreamChoice, BootSectorAreaComesFromTheFilesystemFound)
{
    static const struct {
        int asked;
        int filesystem;
        uint64_t count;
        bool strict;
        int type;   // -1: no stream
        uint64_t sectors;
    } cases[] = {
        { 9, 4, 7, false, 10, 15 },   // ext2 found: its superblock replaces the request
        { 9, 4, 7, true, -1, 0 },
        { 10, 2, 7, false, 9, 12 },
        { 9, 0, 7, true, 9, 7 },      // nothing found: the request stands
        { 10, 0, 0, false, -1, 0 },   // ... unless it has no sectors
        { 6, 0, 7, false, -1, 0 },    // only boot sectors and superblocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + " on " + kMarkers[c.filesystem] +
                     (c.strict ? " strict" : ""));
        Flux_Bloc* stream =
            keep(support(100, c.filesystem)->buildBootSectorStream(c.asked, c.count, true, c.strict));
        if (c.type < 0) {
            EXPECT_EQ(stream, nullptr);
            continue;
        }
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getFilesystemType(), c.type);
        EXPECT_EQ(stream->getSectorCount(), c.sectors);
        // Every stream built here is asked for the same description (the third argument).
        EXPECT_TRUE(stream->isSameDescription());
    }
}

namespace {

// These texts are compared with STREQ, so they must match character for character.
const char* const kSmaller =
    "This support is smaller than smallest size allowed for restoring\nthis backup.\nYou have "
    "to increase support size if you can\n(example: changing partition size with a partitions "
    "table editor).";
const char* const kOtherGeometry =
    "Support does not have same physical definition (number of cylinders,\nheads or sectors per "
    "track, first sector position or support size)\nthan saved one.\nIn case option is "
    "available, you can copy backup file with\ndedicated option with choosing to copy only "
    "occupied sectors.\nThis will allow you to restore this copy on a support with a "
    "different\nphysical definition.";
const char* const kBigger =
    "This support is bigger than biggest size allowed for restoring\nthis backup.\nYou have to "
    "decrease support size if you can\n(example: changing partition size with a partitions "
    "table editor).";
const char* const kNotManaged = "This type of backup is not managed by this support.";
const char* const kOtherBootArea =
    "Support does not have same number of sectors dedicated\nto boot sector or superblock than "
    "saved one.\nThis can be due to the fact that filesystem is different\n(example: restoring "
    "a NTFS boot sector on a ext2 filesystem).";

}  // namespace

// Each row fills a header: filesystem type, support type, diskSectorCount (at58) and the partition
// sectorCount (at94), with optional limits. A whole-support backup saved at 1000 sectors is
// refused on 2000 unless -force or same is given, and on 500 in every case. FAT32 above its
// maximum needs -force or same, while below the minimum it is always refused. Without limits it is
// not managed. Types 6, 7, 8 and 11 are never managed.
TEST_F(StreamChoice, RestoreChecksSizesAndKinds)
{
    static const struct {
        const char* why;
        int type;
        int supportType;
        uint64_t at58;
        uint64_t at94;
        bool limits;
        uint64_t minimum;
        uint64_t maximum;
        uint64_t size;
        int filesystem;
        bool same;
        bool force;
        const char* error;   // null: a stream of the saved type
    } cases[] = {
        { "all sectors onto larger", 0, 1, 0, 1000, false, 0, 0, 2000, 0, false, false, kOtherGeometry },
        { "all sectors onto larger, -force", 0, 1, 0, 1000, false, 0, 0, 2000, 0, false, true, nullptr },
        { "all sectors onto smaller", 0, 1, 0, 1000, false, 0, 0, 500, 0, false, false, kSmaller },
        { "all sectors onto smaller, -force", 0, 1, 0, 1000, false, 0, 0, 500, 0, false, true, kSmaller },
        { "all sectors onto the element", 0, 1, 0, 1000, false, 0, 0, 2000, 0, true, false, nullptr },
        { "FAT32 above the maximum", 3, 0, 0, 0, true, 1000, 5000, 6000, 0, false, false, kBigger },
        { "FAT32 above the maximum, -force", 3, 0, 0, 0, true, 1000, 5000, 6000, 0, false, true, nullptr },
        { "FAT32 below the minimum", 3, 0, 0, 0, true, 1000, 5000, 900, 0, false, false, kSmaller },
        { "FAT32 below the minimum, -force", 3, 0, 0, 0, true, 1000, 5000, 900, 0, false, true, kSmaller },
        { "FAT32 inside the limits", 3, 0, 0, 0, true, 1000, 5000, 3000, 0, false, false, nullptr },
        { "FAT32 onto the element", 3, 0, 0, 0, true, 1000, 5000, 6000, 0, true, false, nullptr },
        { "FAT32 without limits", 3, 0, 0, 0, false, 0, 0, 3000, 0, true, false, kNotManaged },
        { "NTFS", 5, 0, 0, 0, true, 1000, 5000, 3000, 0, false, false, nullptr },
        { "MBR", 6, 1, 0, 1, false, 0, 0, 3000, 0, true, false, kNotManaged },
        { "first sectors", 7, 1, 0, 63, false, 0, 0, 3000, 0, true, false, kNotManaged },
        { "MBR table", 8, 1, 0, 1, false, 0, 0, 3000, 0, true, false, kNotManaged },
        { "GPT table", 11, 1, 0, 66, false, 0, 0, 3000, 0, true, false, kNotManaged },
        { "boot sector of a partition", 9, 0, 11, 3000, false, 0, 0, 3000, 1, true, false, nullptr },
        { "boot sector of a device", 9, 3, 3000, 13, false, 0, 0, 3000, 3, true, false, nullptr },
        { "boot sector of another size", 9, 0, 11, 3000, false, 0, 0, 3000, 1, false, false, kOtherGeometry },
        { "boot sector onto ext2", 9, 0, 14, 3000, false, 0, 0, 3000, 4, true, false, kNotManaged },
        { "boot sector of another count", 9, 4, 12, 3000, false, 0, 0, 3000, 1, true, false, kOtherBootArea },
        { "boot sector onto smaller, -force", 9, 0, 11, 3000, false, 0, 0, 2000, 1, false, true, kSmaller },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        StreamOptions options;
        options.force = c.force;
        calls.clear();
        EnTete::T_Header header;
        memset(&header, 0, sizeof(header));
        header.filesystemType = (uint8_t)c.type;
        header.supportType = (uint8_t)c.supportType;
        header.diskDescription.diskSectorCount = c.at58;
        header.partitionDescription.sectorCount = c.at94;
        EnTete::T_RestoreLimits limits = { c.minimum, c.maximum, 0 };
        // The error starts non-null so that success is shown to clear it.
        const char* error = "not cleared";
        Flux_Bloc* stream = keep(support(c.size, c.filesystem)->buildRestoreStream(
            header, c.same, c.limits ? &limits : nullptr, 0, &error));
        if (c.error != nullptr) {
            EXPECT_EQ(stream, nullptr);
            EXPECT_STREQ(error, c.error);
            continue;
        }
        EXPECT_EQ(error, nullptr);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getFilesystemType(), c.type);
        EXPECT_FALSE(stream->isReading());
        // A filesystem restore calls its fake exactly once and passes same and the limits.
        if (c.type >= 1 && c.type <= 5) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].same, c.same);
            EXPECT_EQ(calls[0].minimum, c.type == 5 ? 0 : c.minimum);
            EXPECT_EQ(calls[0].maximum, c.maximum);
        }
        if (c.type == 0) {
            // A whole-support restore spans the full size of the target.
            EXPECT_EQ(stream->getSectorCount(), c.size);
        }
    }
}

// The open refusal comes back as the error text. Neither detection nor restore tries a filesystem
// on a support that will not open, and a null error pointer is accepted.
TEST_F(StreamChoice, SupportThatCannotOpenGivesItsRefusal)
{
    MemorySupport* s = support(100, 3);
    s->setOpenResult("Program cannot read device.");
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    header.partitionDescription.sectorCount = 100;
    const char* error = nullptr;
    EXPECT_EQ(s->buildRestoreStream(header, true, nullptr, 0, &error), nullptr);
    EXPECT_STREQ(error, "Program cannot read device.");
    // Nothing that needs the support open is tried on it.
    calls.clear();
    EXPECT_EQ(s->detectFilesystemStream(nullptr, 0, 1), nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(s->buildRestoreStream(header, true, nullptr, 0, nullptr), nullptr);
}
