// The FAT save stream over mkfs.fat images filled by mtools: saved with
// the system area and used clusters only, restored into images of the same,
// a larger and the smallest size, judged by fsck.fat and by the digest of
// every file mcopy reads; swap files, bad clusters, the same element, an
// unreadable FAT sector, and damaged data under -nocrc.
#include "filesystems/fat/Flux_FAT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "filesystems/driver/Driver.h"
#include "filesystems/fat/FAT_Driver.h"
#include "filesystems/fat/FatRegistration.h"
#include "filesystems/fat/FatStreamRegistration.h"
#include "foundation/MemoryBudget.h"
#include "host/TransferLimits.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/ElementSimule.h"
#include "imaging/supports/RawFiles.h"
#include "support/BackupRoundTrip.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/DriverFileBytes.h"
#include "support/SimulatedBackup.h"
#include "support/FatImages.h"
#include "support/FatVolumeContents.h"
#include "support/ScratchHostDriver.h"
#include "support/ImageFileSupport.h"
#include "support/MemorySupport.h"
#include "support/MountTableFixture.h"
#include "support/StreamBytes.h"
#include "support/StreamOptions.h"
#include "support/StreamPump.h"
#include "support/TestPaths.h"

namespace {

const uint64_t S = 512;

Flux_FAT* createStream(int bits, Support_Bloc* support, bool reading, bool same, uint64_t minimum,
                       uint64_t maximum)
{
    Flux_Bloc* stream = bits == 12   ? createFat12Stream(support, reading, same, minimum, maximum)
                        : bits == 16 ? createFat16Stream(support, reading, same, minimum, maximum)
                                     : createFat32Stream(support, reading, same, minimum, maximum);
    return static_cast<Flux_FAT*>(stream);
}

std::string sha256(const std::string& path)
{
    return commandOutput("sha256sum < " + shellQuote(path));
}

// Digest lines of the files that are not swap files.
std::string withoutSwapFiles(const std::string& digests)
{
    std::string kept;
    size_t start = 0;
    while (start < digests.size()) {
        size_t end = digests.find('\n', start);
        if (end == std::string::npos)
            end = digests.size();
        std::string line = digests.substr(start, end - start);
        if (line.find("PAGEFILE.SYS") == std::string::npos &&
            line.find("HIBERFIL.SYS") == std::string::npos)
            kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

// Clusters whose entry is neither free nor bad, read from the image.
uint64_t usedClusters(const std::string& image, int bits)
{
    std::vector<uint32_t> entries = fatEntries(image);
    uint32_t bad = bits == 12 ? 0xFF7 : bits == 16 ? 0xFFF7 : 0x0FFFFFF7;
    uint64_t used = 0;
    for (size_t n = 2; n < entries.size(); ++n) {
        if (entries[n] != 0 && entries[n] != bad)
            ++used;
    }
    return used;
}

class FatStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
        initIoLimits();
        registerFat12Driver();
        registerFat16Driver();
        registerFat32Driver();
        ErrorLog::texts().clear();
    }
    void TearDown() override
    {
        for (int kind = kDriverFat12; kind <= kDriverFat32; ++kind)
            DriverManager::registerDriverType(kind, { nullptr, nullptr, nullptr });
    }

    // A filled volume of that width; false when a tool failed.
    bool makeVolume(const std::string& image, int bits, uint64_t sizeKiB,
                    const std::string& options, bool atEnd)
    {
        return makeFatImage(image, bits, sizeKiB, options) &&
               fillFatVolume(image, scratch.path(), atEnd);
    }

    // Saves source into a zero image of sectors through the pump; the
    // limits recorded in *minimum and *maximum when given.
    PumpResult copyVolume(const std::string& source, int bits, const std::string& target,
                          uint64_t sectors, uint8_t flags, size_t bufferSize, bool same = false,
                          uint64_t* savedSize = nullptr)
    {
        PumpResult result;
        ImageFileSupport* from = openImageSupport(source);
        Flux_FAT* save = createStream(bits, from, true, true, 0, 0);
        EXPECT_NE(save, nullptr);
        if (save == nullptr) {
            closeImageSupport(from);
            return result;
        }
        save->setFlags((uint8_t)(save->getFlags() | flags));
        save->setSwapDirectory(swapDirectory.c_str());
        save->setErrorCallback(ErrorLog::record);
        uint64_t minimum = save->getMinimumRestoreSize();
        uint64_t maximum = save->getMaximumRestoreSize();
        if (sectors == 0)
            sectors = minimum;
        if (!same) {
            EXPECT_TRUE(makeSparseImage(target, sectors));
        }
        ImageFileSupport* to = openImageSupport(target);
        // FAT16 volumes go where no media byte is known: the saved one stays.
        if (bits != 16)
            to->setMediaDescriptor(0xF8);
        Flux_FAT* restore = createStream(bits, to, false, same, minimum, maximum);
        restore->setFlags(save->getFlags());
        restore->setErrorCallback(ErrorLog::record);
        result = pumpStreams(save, restore, bufferSize);
        EXPECT_EQ(result.bytesRead, save->getSize());
        if (savedSize != nullptr)
            *savedSize = result.bytesRead;
        swapStarts = save->getSwapStartClusters().getSize();
        delete save;
        delete restore;
        closeImageSupport(from);
        closeImageSupport(to);
        return result;
    }

    // The stream of a save of a new filled volume, its restore limits in
    // *minimum and *maximum; false when a tool or the save failed.
    bool saveNewVolume(int bits, uint64_t sizeKiB, const std::string& volumeOptions, uint8_t flags,
                       std::vector<uint8_t>* data, uint64_t* minimum, uint64_t* maximum)
    {
        std::string image = scratch.file("source.img");
        if (!makeVolume(image, bits, sizeKiB, volumeOptions, false))
            return false;
        ImageFileSupport* from = openImageSupport(image);
        Flux_FAT* save = createStream(bits, from, true, true, 0, 0);
        bool ok = save != nullptr;
        if (ok) {
            save->setFlags((uint8_t)(save->getFlags() | flags));
            *minimum = save->getMinimumRestoreSize();
            *maximum = save->getMaximumRestoreSize();
            ok = saveToBytes(save, data).ok;
        }
        delete save;
        closeImageSupport(from);
        return ok;
    }

    ScratchDirectory scratch;
    StreamOptions options;
    std::string swapDirectory = "/";
    size_t swapStarts = 0;
};

}  // namespace

// Every used cluster keeps its number while the FATs grow or shrink with
// the destination; small pump buffers cut the calls inside the headers and
// the FATs.
TEST_F(FatStreamTest, RestoresIntoTheSameALargerAndTheSmallestSize)
{
    enum Target { kSame, kLarger, kSmallest };
    static const struct {
        int bits;
        uint64_t sizeKiB;
        const char* options;
        bool atEnd;
        Target target;
        size_t buffer;
    } cases[] = {
        { 12, 1440, "", false, kSame, 0 },       { 12, 1440, "", true, kLarger, 0 },
        { 12, 1440, "", false, kSmallest, 1000 }, { 16, 16384, "", false, kLarger, 0 },
        { 16, 16384, "", false, kSmallest, 0 },   { 16, 16384, "", true, kSame, 700 },
        { 32, 40960, "-s 1", false, kLarger, 0 }, { 32, 40960, "-s 1", false, kSmallest, 5000 },
        { 32, 40960, "-s 1", true, kSame, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " target " + std::to_string(c.target) +
                     (c.atEnd ? " with a file at the end" : ""));
        std::string image = scratch.file("source.img");
        std::string restored = scratch.file("restored.img");
        ASSERT_TRUE(makeVolume(image, c.bits, c.sizeKiB, c.options, c.atEnd));
        std::string before = sha256(image);
        std::string digests = fatFileDigests(image, scratch.path());
        ASSERT_FALSE(digests.empty());
        uint64_t sectors = c.sizeKiB * 2;
        if (c.target == kLarger) {
            ImageFileSupport* probe = openImageSupport(image);
            Flux_FAT* save = createStream(c.bits, probe, true, true, 0, 0);
            ASSERT_NE(save, nullptr);
            uint64_t maximum = save->getMaximumRestoreSize();
            delete save;
            closeImageSupport(probe);
            sectors = sectors * 3 / 2 < maximum ? sectors * 3 / 2 : maximum;
        } else if (c.target == kSmallest) {
            sectors = 0;
        }
        uint64_t saved = 0;
        PumpResult result = copyVolume(image, c.bits, restored, sectors, 0, c.buffer, false, &saved);
        EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
        EXPECT_TRUE(ErrorLog::texts().empty()) << ErrorLog::texts()[0];
        // The system area and the used clusters, nothing else.
        EXPECT_EQ(saved, 16 + fatImageFirstDataSector(image) * S +
                             usedClusters(image, c.bits) * fatImageClusterBytes(image));
        std::string fsck;
        EXPECT_EQ(fsckFat(restored, &fsck), 0) << fsck;
        EXPECT_EQ(fatFileDigests(restored, scratch.path()), digests);
        EXPECT_EQ(sha256(image), before);
        if (c.target == kLarger) {
            EXPECT_GT(fatImageClusterCount(restored), fatImageClusterCount(image));
        } else if (c.target == kSmallest) {
            EXPECT_LT(fatImageClusterCount(restored), fatImageClusterCount(image));
        }
    }
}

// Left-out files keep their chains; their first 8192 bytes (whole
// clusters) read as zeros after the restore. A swap
// directory of "/" searches the root alone.
TEST_F(FatStreamTest, SwapFilesAreLeftOutAndTheirStartsZeroed)
{
    static const struct {
        int bits;
        uint64_t sizeKiB;
        const char* options;
        const char* directory;
        unsigned leftOut;
    } cases[] = {
        { 16, 16384, "", "/SUB", 4 },
        { 32, 40960, "-s 1", "/", 2 },
        { 12, 1440, "", "/sub", 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        std::string image = scratch.file("source.img");
        std::string restored = scratch.file("restored.img");
        ASSERT_TRUE(makeVolume(image, c.bits, c.sizeKiB, c.options, false));
        std::string digests = withoutSwapFiles(fatFileDigests(image, scratch.path()));
        swapDirectory = c.directory;
        uint64_t saved = 0;
        PumpResult result = copyVolume(image, c.bits, restored, c.sizeKiB * 2,
                                       Flux_Bloc::kFlagWithoutSwap, 0, false, &saved);
        EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
        std::string fsck;
        EXPECT_EQ(fsckFat(restored, &fsck), 0) << fsck;
        EXPECT_EQ(withoutSwapFiles(fatFileDigests(restored, scratch.path())), digests);

        uint32_t cluster = fatImageClusterBytes(image);
        size_t zeroed = (8192 + cluster - 1) / cluster * cluster;
        uint64_t leftOutBytes = 0;
        for (unsigned i = 0; i < 4; ++i) {
            SCOPED_TRACE(kFatSwapFiles[i]);
            std::string original = fatFileContent(image, kFatSwapFiles[i]);
            std::string back = fatFileContent(restored, kFatSwapFiles[i]);
            ASSERT_EQ(back.size(), original.size());
            bool left = i < 2 || c.leftOut == 4;
            if (!left) {
                EXPECT_TRUE(back == original);
                continue;
            }
            leftOutBytes += (original.size() + cluster - 1) / cluster * cluster;
            // The rest was not saved: only the chain stays.
            EXPECT_EQ(back.substr(0, zeroed), std::string(zeroed, '\0'));
        }
        EXPECT_EQ(swapStarts, c.leftOut * zeroed / cluster);
        // The header (version, count, clusters, CRC) and no left-out cluster.
        EXPECT_EQ(saved, 16 + (c.leftOut + 3) * 4 + fatImageFirstDataSector(image) * S +
                             usedClusters(image, c.bits) * cluster - leftOutBytes);
    }
}

// Bad clusters are neither saved nor counted; a restore elsewhere frees
// them, a restore onto the saved element itself gives the system area back
// byte for byte and leaves them bad.
TEST_F(FatStreamTest, BadClustersAreNotSavedAndFreedElsewhere)
{
    std::string image = scratch.file("source.img");
    ASSERT_TRUE(makeVolume(image, 16, 16384, "", false));
    uint32_t last = (uint32_t)fatImageClusterCount(image) + 1;
    std::vector<uint32_t> bad = { last - 20, last - 19, last - 5 };
    markBadClusters(image, bad);
    std::string digests = fatFileDigests(image, scratch.path());
    uint64_t systemBytes = fatImageFirstDataSector(image) * S;

    std::string elsewhere = scratch.file("elsewhere.img");
    uint64_t saved = 0;
    PumpResult result = copyVolume(image, 16, elsewhere, 16384 * 2 + 4000, 0, 0, false, &saved);
    EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
    EXPECT_EQ(saved, 16 + systemBytes + usedClusters(image, 16) * fatImageClusterBytes(image));
    for (uint32_t n : bad)
        EXPECT_EQ(fatEntry(elsewhere, n), 0u) << n;
    std::string fsck;
    EXPECT_EQ(fsckFat(elsewhere, &fsck), 0) << fsck;
    EXPECT_EQ(fatFileDigests(elsewhere, scratch.path()), digests);

    std::string same = scratch.file("same.img");
    ASSERT_TRUE(makeSparseImage(same, 16384 * 2));
    result = copyVolume(image, 16, same, 0, 0, 0, true);
    EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
    EXPECT_TRUE(readBytes(same, 0, systemBytes) == readBytes(image, 0, systemBytes));
    for (uint32_t n : bad)
        EXPECT_EQ(fatEntry(same, n), 0xFFF7u) << n;
    EXPECT_EQ(fatFileDigests(same, scratch.path()), digests);
}

// Saved onto itself, the volume restored keeps its dirty mark on purpose:
// fsck.fat finds that and nothing else.
TEST_F(FatStreamTest, AnOnItselfRestoreLeavesOnlyTheDirtyBit)
{
    for (int bits : { 16, 32 }) {
        SCOPED_TRACE(bits);
        std::string image = scratch.file("source.img");
        std::string restored = scratch.file("restored.img");
        ASSERT_TRUE(makeVolume(image, bits, bits == 16 ? 16384 : 40960, bits == 16 ? "" : "-s 1",
                               false));
        ASSERT_TRUE(makeSparseImage(restored, (bits == 16 ? 16384 : 40960) * 2));
        PumpResult result = copyVolume(image, bits, restored, 0, Flux_Bloc::kFlagOnItself, 0, true);
        EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
        std::string fsck;
        EXPECT_NE(fsckFat(restored, &fsck), 0);
        EXPECT_NE(fsck.find("Dirty bit is set"), std::string::npos) << fsck;
        // Nothing else: the lines left are fsck.fat's own frame.
        std::string others;
        size_t start = 0;
        while (start < fsck.size()) {
            size_t end = fsck.find('\n', start);
            if (end == std::string::npos)
                end = fsck.size();
            std::string line = fsck.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line.find("fsck.fat ") == 0 || line.find("Dirty bit") != std::string::npos ||
                line.find("removing dirty bit") != std::string::npos ||
                line.find("Leaving filesystem unchanged") != std::string::npos ||
                line.find(" files, ") != std::string::npos)
                continue;
            others += line + "\n";
        }
        EXPECT_EQ(others, "") << fsck;
        EXPECT_EQ(fatEntry(restored, 1) & (bits == 16 ? 0x8000u : 0x08000000u), 0u);
    }
}

// An unreadable sector of FAT 1 comes from FAT 2, an unreadable boot
// sector from the backup boot sector: the volume restored is whole.
TEST_F(FatStreamTest, UnreadableSystemSectorsComeFromTheirCopies)
{
    std::string image = scratch.file("source.img");
    std::string restored = scratch.file("restored.img");
    ASSERT_TRUE(makeVolume(image, 32, 40960, "-s 1", false));
    std::string digests = fatFileDigests(image, scratch.path());
    std::string bytes = readWholeFile(image);
    uint64_t sectors = bytes.size() / S;
    MemorySupport* from = new MemorySupport(sectors, 512);
    from->ensureOpen();
    for (uint64_t i = 0; i < sectors; ++i)
        memcpy(from->sectorData(i), bytes.data() + i * S, S);
    from->setRetry(false);
    Flux_FAT* save = createStream(32, from, true, true, 0, 0);
    ASSERT_NE(save, nullptr);
    save->setErrorCallback(ErrorLog::record);
    uint64_t reserved = (unsigned char)bytes[14] | ((unsigned char)bytes[15] << 8);
    // Taken now that the driver is mounted: the read of the system area
    // meets them.
    from->failRead(0);
    from->failRead(reserved + 3);
    ASSERT_TRUE(makeSparseImage(restored, sectors));
    ImageFileSupport* to = openImageSupport(restored);
    to->setMediaDescriptor(0xF8);
    Flux_FAT* restore = createStream(32, to, false, false, save->getMinimumRestoreSize(),
                                     save->getMaximumRestoreSize());
    restore->setErrorCallback(ErrorLog::record);
    PumpResult result = pumpStreams(save, restore);
    EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
    delete save;
    delete restore;
    closeImageSupport(from);
    closeImageSupport(to);
    std::string fsck;
    EXPECT_EQ(fsckFat(restored, &fsck), 0) << fsck;
    EXPECT_EQ(fatFileDigests(restored, scratch.path()), digests);
}

// One sector below the recorded minimum the restore stops before writing
// any cluster.
TEST_F(FatStreamTest, BelowTheMinimumTheRestoreStops)
{
    std::vector<uint8_t> data;
    uint64_t minimum = 0, maximum = 0;
    ASSERT_TRUE(saveNewVolume(16, 16384, "", 0, &data, &minimum, &maximum));
    std::string small = scratch.file("small.img");
    ASSERT_TRUE(makeSparseImage(small, minimum - 1));
    ChildResult child = runInChild([&] {
        ImageFileSupport* to = openImageSupport(small);
        Flux_FAT* restore = createStream(16, to, false, false, minimum, maximum);
        restore->setFatalErrorCallback([](const char* text, uint32_t) {
            printf("fatal: %s\n", text);
            fflush(stdout);
            _exit(1);
        });
        restoreFromBytes(data, restore);
    });
    EXPECT_TRUE(child.exitedWith(1)) << describe(child);
    EXPECT_EQ(child.out, "fatal: There were not enough sectors on partition to write all data.\n");
    EXPECT_EQ(readBytes(small, 0, 4096), std::string(4096, '\0'));
}

namespace {

uint32_t le16(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (uint32_t)bytes[at + 1] << 8;
}

void putLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = (uint8_t)(value >> (8 * i));
}

void resealBlockHeader(std::vector<uint8_t>& bytes)
{
    putLe(bytes, 4, 0, 4);
    putLe(bytes, 4, crc32(0L, bytes.data(), 16), 4);
}

}  // namespace

// A damaged saved system area, CRCs right, gets the same verdict whether
// the restore goes onto the saved element or adapts the volume to a larger
// one: a boot sector its width's driver refuses (0xFFFFFFFF sectors) and
// FATs that differ (in the second FAT's media byte, which an adapted
// restore rewrites) stop it before anything is written; an information
// sector without its signature is reported by both.
TEST_F(FatStreamTest, ADamagedSystemAreaGetsOneVerdictWhateverTheDestination)
{
    static const struct {
        int bits;
        uint64_t sizeKiB;
        const char* options;
    } volumes[] = { { 12, 1440, "" }, { 16, 16384, "" }, { 32, 40960, "-s 1" } };
    enum Damage { kTotalAllOnes, kSecondFatMedia, kInfoSignature };
    static const struct {
        Damage damage;
        const char* out;
    } damages[] = {
        { kTotalAllOnes, "fatal: The saved boot sector does not describe a FAT filesystem this "
                         "element can hold.\n" },
        { kSecondFatMedia, "fatal: FAT sectors reading returns an error:\nnot equal FATs.\n" },
        { kInfoSignature, "error: Filesystem information sector containing invalid data is not "
                          "modified.\n" },
    };
    const size_t boot = 16;
    for (const auto& v : volumes) {
        std::vector<uint8_t> data;
        uint64_t minimum = 0, maximum = 0;
        ASSERT_TRUE(saveNewVolume(v.bits, v.sizeKiB, v.options, 0, &data, &minimum, &maximum));
        for (const auto& d : damages) {
            if (d.damage == kInfoSignature && v.bits != 32)
                continue;
            std::vector<uint8_t> damaged = data;
            uint32_t perFat = le16(data, boot + 22);
            if (perFat == 0)
                perFat = le16(data, boot + 36) | le16(data, boot + 38) << 16;
            if (d.damage == kTotalAllOnes) {
                putLe(damaged, boot + 19, 0, 2);
                putLe(damaged, boot + 32, 0xFFFFFFFF, 4);
            } else if (d.damage == kSecondFatMedia) {
                damaged[boot + (le16(data, boot + 14) + perFat) * S] ^= 1;
            } else {
                damaged[boot + le16(data, boot + 48) * S + 1] ^= 1;
            }
            for (bool same : { true, false }) {
                SCOPED_TRACE(std::to_string(v.bits) + " damage " + std::to_string(d.damage) +
                             (same ? " onto the saved element" : " into a larger one"));
                uint64_t sectors = v.sizeKiB * 2 * (same ? 4 : 5) / 4;
                ASSERT_LE(sectors, maximum);
                std::string target = scratch.file("target.img");
                ASSERT_TRUE(makeSparseImage(target, sectors));
                ChildResult child = runInChild(
                    [&] {
                        ImageFileSupport* to = openImageSupport(target);
                        if (v.bits != 16)
                            to->setMediaDescriptor(0xF8);
                        Flux_FAT* restore = createStream(v.bits, to, false, same, minimum, maximum);
                        restore->setErrorCallback(
                            [](const char* text) { printf("error: %s\n", text); });
                        restore->setFatalErrorCallback([](const char* text, uint32_t) {
                            printf("fatal: %s\n", text);
                            fflush(stdout);
                            _exit(1);
                        });
                        bool ok = restoreFromBytes(damaged, restore).ok;
                        delete restore;
                        closeImageSupport(to);
                        fflush(stdout);
                        _exit(ok ? 0 : 2);
                    },
                    nullptr, 60);
                EXPECT_EQ(child.out, d.out) << describe(child);
                if (d.damage == kInfoSignature) {
                    EXPECT_TRUE(child.exitedWith(0)) << describe(child);
                } else {
                    EXPECT_TRUE(child.exitedWith(1)) << describe(child);
                    EXPECT_EQ(readBytes(target, 0, 1 << 20), std::string(1 << 20, '\0'));
                }
            }
        }
    }
}

// The bytes a filesystem stream takes must be those its block header
// announces: more or fewer stop the restore at its end, before the held
// boot sector is written, so that the volume never looks whole.
TEST_F(FatStreamTest, ABlockHeaderSizeOtherThanTheDataStopsTheRestore)
{
    std::vector<uint8_t> data;
    uint64_t minimum = 0, maximum = 0;
    ASSERT_TRUE(saveNewVolume(16, 16384, "", 0, &data, &minimum, &maximum));
    for (int64_t change : { 4096, -512, -1 }) {
        SCOPED_TRACE(change);
        std::vector<uint8_t> damaged = data;
        putLe(damaged, 8, (uint64_t)((int64_t)data.size() + change), 8);
        resealBlockHeader(damaged);
        std::string target = scratch.file("target.img");
        ASSERT_TRUE(makeSparseImage(target, 16384 * 2));
        ChildResult child = runInChild(
            [&] {
                ImageFileSupport* to = openImageSupport(target);
                Flux_FAT* restore = createStream(16, to, false, true, minimum, maximum);
                restore->setErrorCallback([](const char*) {});
                restore->setFatalErrorCallback([](const char* text, uint32_t) {
                    printf("fatal: %s\n", text);
                    fflush(stdout);
                    _exit(1);
                });
                restoreFromBytes(damaged, restore);
                _exit(0);
            },
            nullptr, 60);
        EXPECT_TRUE(child.exitedWith(1)) << describe(child);
        EXPECT_EQ(child.out, "fatal: The backup holds " + std::to_string(data.size()) +
                                 " bytes of data where its element needs " +
                                 std::to_string(data.size() + change) + ".\n");
        EXPECT_EQ(readBytes(target, 0, 512), std::string(512, '\0'));
    }
}

// Damaged swap-header and boot-sector bytes under -nocrc: each restore
// ends, cleanly stopped or finished, never by a crash, a hang or a write
// past the buffers.
TEST_F(FatStreamTest, FlippedHeaderAndBootBytesNeverCrash)
{
    std::vector<uint8_t> data;
    uint64_t minimum = 0, maximum = 0;
    ASSERT_TRUE(saveNewVolume(16, 16384, "", Flux_Bloc::kFlagWithoutSwap, &data, &minimum,
                              &maximum));
    size_t header = 16 + (2 + 3) * 4;
    std::vector<size_t> offsets;
    for (size_t i = 16; i < header; ++i)
        offsets.push_back(i);
    for (size_t i : { 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 32, 33, 34, 35 })
        offsets.push_back(header + i);
    std::string target = scratch.file("target.img");
    for (size_t offset : offsets) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> damaged = data;
        damaged[offset] ^= 0xFF;
        ASSERT_TRUE(makeSparseImage(target, 16384 * 2));
        ChildResult child = runInChild(
            [&] {
                StreamOptions noCrc;
                noCrc.noCrc = true;
                ImageFileSupport* to = openImageSupport(target);
                to->setMediaDescriptor(0xF8);
                Flux_FAT* restore = createStream(16, to, false, false, minimum, maximum);
                restore->setFlags(Flux_Bloc::kFlagBlockHeader | Flux_Bloc::kFlagWithoutSwap);
                restore->setErrorCallback([](const char*) {});
                restore->setFatalErrorCallback([](const char*, uint32_t) { _exit(1); });
                restoreFromBytes(damaged, restore);
                delete restore;
            },
            nullptr, 60);
        EXPECT_TRUE(child.exited) << describe(child);
        EXPECT_TRUE(child.status == 0 || child.status == 1) << describe(child);
    }
}

namespace {

// A backup set of a FAT image, made through a raw file as the program
// makes it, and its simulated element after the mapping pass.
class FatStreamSimulation : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
        initIoLimits();
        registerFat12Driver();
        registerFat16Driver();
        registerFat32Driver();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
    }
    void TearDown() override
    {
        simulated.close();
        MountTableFixture::TearDown();
        if (host != nullptr)
            host->release();
        for (int kind = kDriverFat12; kind <= kDriverFat32; ++kind)
            DriverManager::registerDriverType(kind, { nullptr, nullptr, nullptr });
    }

    // The bytes of path read through the driver of the simulated element.
    std::string readThroughDriver(const std::string& path)
    {
        return ::readThroughDriver(simulated.driver, path);
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    SimulatedBackup simulated;
};

}  // namespace

TEST_F(FatStreamSimulation, TheDriverReadsEveryFileOutOfTheBackup)
{
    static const struct { int bits; uint64_t sizeKiB; const char* options; int level; bool swap; } cases[] = {
        { 16, 16384, "", 6, false },
        { 32, 40960, "-s 1", 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        std::string image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, c.bits, c.sizeKiB, c.options));
        ASSERT_TRUE(fillFatVolume(image, scratch.path(), false));
        uint64_t minimum = 0, maximum = 0;
        {
            char* text = nullptr;
            Support_Bloc* support = openRawFile(image.c_str(), nullptr, true, &text);
            ASSERT_NE(support, nullptr) << (text != nullptr ? text : "");
            support->ensureOpen();
            Flux_FAT* save = createStream(c.bits, support, true, true, 0, 0);
            ASSERT_NE(save, nullptr);
            if (c.swap)
                save->setFlags((uint8_t)(save->getFlags() | Flux_Bloc::kFlagWithoutSwap));
            minimum = save->getMinimumRestoreSize();
            maximum = save->getMaximumRestoreSize();
            EXPECT_TRUE(roundtrip::saveElement(save, host->root() + "/set", 1 << 20, c.level, nullptr));
            delete save;
            closeImageSupport(support);
        }
        ASSERT_NO_FATAL_FAILURE(simulated.open(host->root() + "/set", [&](Support_Bloc* support) {
            return createStream(c.bits, support, false, true, minimum, maximum);
        }));
        ASSERT_NE(simulated.mount(c.bits == 16 ? kDriverFat16 : kDriverFat32), nullptr);
        for (const char* name : { "/A.TXT", "/C.BIN", "/FRAG.BIN", "/SUB/A_rather_long_file_name.data",
                                  "/SUB/EMPTY.TXT", "/PAGEFILE.SYS", "/SUB/HIBERFIL.SYS" }) {
            SCOPED_TRACE(name);
            if (c.swap && strstr(name, ".SYS") != nullptr)
                continue;
            EXPECT_TRUE(readThroughDriver(name) == fatFileContent(image, std::string("::") + name));
        }
        simulated.close();
    }
}

// A volume with no used cluster saves its system area alone, and the
// smallest volume it restores into holds the fewest clusters of its width.
TEST_F(FatStreamTest, AnEmptyVolumeSavesItsSystemAreaAlone)
{
    for (int bits : { 12, 16 }) {
        SCOPED_TRACE(bits);
        std::string image = scratch.file("empty.img");
        ASSERT_TRUE(makeFatImage(image, bits, bits == 12 ? 1440 : 16384));
        ImageFileSupport* from = openImageSupport(image);
        Flux_FAT* save = createStream(bits, from, true, true, 0, 0);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->getSize(), 16 + fatImageFirstDataSector(image) * S);
        EXPECT_EQ(save->getMinimumRestoreSize(),
                  save->sectorsNeededFor(bits == 12 ? 1 : 4085));
        std::vector<uint8_t> data;
        EXPECT_TRUE(saveToBytes(save, &data).ok);
        EXPECT_EQ(data.size(), save->getSize());
        delete save;
        closeImageSupport(from);
    }
}

// With little memory the cluster map is a window that moves along the
// volume: the limits, the size and the data are those of a whole map, and
// the restore into the smallest size reads its windows from the FATs it
// wrote.
TEST_F(FatStreamTest, AWindowedMapGivesTheSameBackup)
{
    std::string image = scratch.file("source.img");
    ASSERT_TRUE(makeVolume(image, 16, 16384, "", true));
    std::string digests = fatFileDigests(image, scratch.path());
    std::vector<uint8_t> whole, windowed;
    uint64_t minimum[2] = {}, maximum = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // 100 bytes for the map: windows of 800 clusters.
        setMemoryLimit(pass == 0 ? ~0ull : 800);
        ImageFileSupport* from = openImageSupport(image);
        Flux_FAT* save = createStream(16, from, true, true, 0, 0);
        ASSERT_NE(save, nullptr);
        minimum[pass] = save->getMinimumRestoreSize();
        maximum = save->getMaximumRestoreSize();
        EXPECT_TRUE(saveToBytes(save, pass == 0 ? &whole : &windowed, 3000).ok);
        delete save;
        closeImageSupport(from);
    }
    EXPECT_EQ(minimum[1], minimum[0]);
    EXPECT_TRUE(windowed == whole);

    std::string restored = scratch.file("restored.img");
    ASSERT_TRUE(makeSparseImage(restored, minimum[0]));
    ImageFileSupport* to = openImageSupport(restored);
    Flux_FAT* restore = createStream(16, to, false, false, minimum[0], maximum);
    restore->setErrorCallback(ErrorLog::record);
    PumpResult result = restoreFromBytes(windowed, restore, 3000);
    setMemoryLimit(~0ull);
    EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
    delete restore;
    closeImageSupport(to);
    std::string fsck;
    EXPECT_EQ(fsckFat(restored, &fsck), 0) << fsck;
    EXPECT_EQ(fatFileDigests(restored, scratch.path()), digests);
}

// The FATs go back in whole pieces of the transfer unit: a write of the FAT
// area starts and ends only at a FAT's edges, where the saved FAT gives way
// to the zeros of a larger one, or on a multiple of the unit. The second
// FAT of this volume crosses the first multiple of the unit; the larger
// destination has larger FATs.
TEST_F(FatStreamTest, TheFatsAreWrittenInWholeAlignedPieces)
{
    std::string image = scratch.file("source.img");
    ASSERT_TRUE(makeVolume(image, 32, 71680, "-s 1", false));
    std::vector<unsigned char> sourceBoot(S);
    FILE* file = fopen(image.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fread(sourceBoot.data(), 1, S, file), S);
    fclose(file);
    uint64_t savedSpf = readFatLayout(sourceBoot.data(), true).sectorsPerFat;
    const uint64_t unit = maxTransferBytes() / S;
    ASSERT_GT(2 * savedSpf, unit);

    std::vector<uint8_t> saved;
    ImageFileSupport* from = openImageSupport(image);
    Flux_FAT* save = createStream(32, from, true, true, 0, 0);
    ASSERT_NE(save, nullptr);
    uint64_t minimum = save->getMinimumRestoreSize();
    uint64_t maximum = save->getMaximumRestoreSize();
    ASSERT_TRUE(saveToBytes(save, &saved).ok);
    delete save;
    closeImageSupport(from);

    for (uint64_t sectors : { (uint64_t)71680 * 2, (uint64_t)71680 * 3 }) {
        SCOPED_TRACE(sectors);
        MemorySupport* to = new MemorySupport(sectors);
        to->ensureOpen();
        to->setMediaDescriptor(0xF8);
        Flux_FAT* restore = createStream(32, to, false, false, minimum, maximum);
        restore->setErrorCallback(ErrorLog::record);
        PumpResult result = restoreFromBytes(saved, restore);
        EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
        delete restore;
        T_FatLayout layout = readFatLayout(to->sectorData(0), true);
        uint64_t copied = std::min<uint64_t>(savedSpf, layout.sectorsPerFat);
        std::vector<uint64_t> edges;
        for (uint64_t fat = 0; fat <= layout.numberOfFats; ++fat) {
            edges.push_back(layout.reservedSectors + fat * layout.sectorsPerFat);
            edges.push_back(layout.reservedSectors + fat * layout.sectorsPerFat + copied);
        }
        auto allowed = [&](uint64_t sector) {
            return sector % unit == 0 ||
                   std::find(edges.begin(), edges.end(), sector) != edges.end();
        };
        // Up to the first cluster: the driver's later writes of the clean
        // bit change one sector of each FAT.
        size_t fatWrites = 0;
        for (const MemorySupport::Transfer& t : to->transfers) {
            if (t.write && t.first >= layout.firstDataSector)
                break;
            if (!t.write || t.first < layout.reservedSectors)
                continue;
            ++fatWrites;
            EXPECT_TRUE(allowed(t.first) && allowed(t.first + t.count))
                << "write of " << t.count << " sectors at " << t.first;
        }
        EXPECT_GE(fatWrites, layout.numberOfFats);
        closeImageSupport(to);
    }
}
