// The ext2 save stream over mke2fs images, through the pump: the stream
// has the announced size, a stream cut short or too long never ends as a
// success, a damaged header stops the restore, damaged superblock bytes end
// it cleanly, and the driver reads every file out of a backup through the
// sector map of a mapping pass.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "filesystems/ext2/Ext2Registration.h"
#include "filesystems/ext2/Ext2StreamRegistration.h"
#include "host/TransferLimits.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/RawFiles.h"
#include "support/BackupRoundTrip.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/DriverFileBytes.h"
#include "support/Ext2Images.h"
#include "support/ImageFileSupport.h"
#include "support/MountTableFixture.h"
#include "support/NtfsVolumeFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/SimulatedBackup.h"
#include "support/StreamBytes.h"
#include "support/StreamOptions.h"
#include "support/TestPaths.h"

namespace {

const char* const kOptions =
    "-b 1024 -g 1024 -G 4 -I 256 -O none,flex_bg,metadata_csum,sparse_super,filetype,"
    "resize_inode,dir_index,ext_attr,extent";
const uint64_t kSizeKiB = 6144;

// Three files of different sizes in the root.
std::string makeTree(const ScratchDirectory& scratch, std::vector<std::string>* contents)
{
    std::string tree = scratch.file("tree");
    runCommand("mkdir -p " + shellQuote(tree));
    for (int i = 0; i < 3; ++i) {
        contents->push_back(randomBytes(size_t(90000 * (i + 1) + i), 40 + i));
        std::ofstream(tree + "/f" + std::to_string(i) + ".bin") << contents->back();
    }
    return tree;
}

class Ext2StreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (findTool("mke2fs").empty() || findTool("e2fsck").empty())
            GTEST_SKIP() << "e2fsprogs missing";
        initIoLimits();
        registerExt2Driver();
        image = scratch.file("source.img");
        std::string output;
        ASSERT_TRUE(makeExt2Image(image, kSizeKiB, kOptions, "", makeTree(scratch, &contents), &output))
            << output;
        ImageFileSupport* from = openImageSupport(image);
        Flux_Bloc* save = createExt2Stream(from, true, true, 0, 0);
        ASSERT_NE(save, nullptr);
        minimum = save->getMinimumRestoreSize();
        maximum = save->getMaximumRestoreSize();
        ASSERT_TRUE(saveToBytes(save, &data).ok);
        EXPECT_EQ(data.size(), save->getSize());
        delete save;
        closeImageSupport(from);
    }

    void TearDown() override
    {
        DriverManager::registerDriverType(kDriverExt2, { nullptr, nullptr, nullptr });
    }

    // Restores bytes into a new zero image of sectors in a child, onto the
    // saved element itself when same; the fatal text, if any, is printed as
    // "fatal: TEXT", the end texts as "end: TEXT".
    ChildResult restoreInChild(const std::vector<uint8_t>& bytes, uint64_t sectors, bool noCrc,
                               bool same = false)
    {
        target = scratch.file("target.img");
        EXPECT_TRUE(makeSparseImage(target, sectors));
        return runInChild(
            [&] {
                StreamOptions options;
                options.noCrc = noCrc;
                ImageFileSupport* to = openImageSupport(target);
                Flux_Bloc* restore = createExt2Stream(to, false, same, minimum, maximum);
                restore->setErrorCallback([](const char*) {});
                restore->setFatalErrorCallback([](const char* text, uint32_t) {
                    printf("fatal: %s\n", text);
                    fflush(stdout);
                    _exit(1);
                });
                PumpResult result = restoreFromBytes(bytes, restore);
                for (const std::string& text : result.texts)
                    printf("end: %s\n", text.c_str());
                fflush(stdout);
                delete restore;
                _exit(result.ok ? 0 : 2);
            },
            nullptr, 60);
    }

    ScratchDirectory scratch;
    std::string image;
    std::string target;
    std::vector<std::string> contents;
    std::vector<uint8_t> data;
    uint64_t minimum = 0;
    uint64_t maximum = 0;
};

const size_t kHeaderAt = 16;
const size_t kSuperBlockAt = 16 + 16 + 1024;

void resealHeader(std::vector<uint8_t>& bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[kHeaderAt + 4 + i] = 0;
    uint32_t crc = (uint32_t)crc32(0L, bytes.data() + kHeaderAt, 16);
    for (int i = 0; i < 4; ++i)
        bytes[kHeaderAt + 4 + i] = (uint8_t)(crc >> (8 * i));
}

}  // namespace

TEST_F(Ext2StreamTest, RestoredIntoTheSameSizeIsConsistent)
{
    EXPECT_LT(minimum, kSizeKiB * 2);
    EXPECT_GT(maximum, kSizeKiB * 2);
    // Free blocks are not in the stream.
    EXPECT_LT(data.size(), kSizeKiB * 1024 / 2);
    ChildResult child = restoreInChild(data, kSizeKiB * 2, false);
    EXPECT_TRUE(child.exitedWith(0)) << describe(child);
    std::string check;
    EXPECT_TRUE(e2fsckClean(target, &check)) << check;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(debugfsRequest(target, "cat /f" + std::to_string(i) + ".bin") == contents[i]);
}

// A stream that lacks a sector, or has one more than a volume of the same
// size can take, never ends as a success.
TEST_F(Ext2StreamTest, ShortOrLongStreamIsNeverASuccess)
{
    std::vector<uint8_t> shorter(data.begin(), data.end() - 512);
    std::vector<uint8_t> longer = data;
    longer.insert(longer.end(), 1024, 0x5A);
    ChildResult child = restoreInChild(shorter, kSizeKiB * 2, false);
    EXPECT_TRUE(child.exitedWith(2)) << describe(child);
    EXPECT_NE(child.out.find("end: All groups/FATs were not written correctly."), std::string::npos)
        << describe(child);
    child = restoreInChild(longer, kSizeKiB * 2, false);
    EXPECT_TRUE(child.exited) << describe(child);
    EXPECT_NE(child.status, 0) << describe(child);
}

// The header's version, CRC and option are each refused with their text,
// before anything is written.
TEST_F(Ext2StreamTest, DamagedHeaderStopsTheRestore)
{
    static const struct {
        size_t offset;
        uint8_t value;
        bool reseal;
        bool noCrc;
        const char* text;
    } cases[] = {
        { 0, 2, true, false, "fatal: bad header version\n" },
        { 8, 1, false, false, "fatal: Additional specific header has a bad CRC value.\n" },
        { 8, 1, true, false, "fatal: unknown filesystem option\n" },
        { 12, 1, false, true, "fatal: unknown filesystem option\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<uint8_t> damaged = data;
        damaged[kHeaderAt + c.offset] = c.value;
        if (c.reseal)
            resealHeader(damaged);
        ChildResult child = restoreInChild(damaged, kSizeKiB * 2, c.noCrc);
        EXPECT_TRUE(child.exitedWith(1)) << describe(child);
        EXPECT_EQ(child.out, c.text);
        EXPECT_EQ(readBytes(target, 0, 4096), std::string(4096, '\0'));
    }
}

// Superblock fields that size, divide or shift: a bad value ends the
// restore cleanly, never by a signal, and one that breaks the layout before
// anything is written.
TEST_F(Ext2StreamTest, DamagedSuperBlockBytesNeverCrash)
{
    for (size_t field : { 0, 4, 5, 20, 24, 28, 32, 36, 40, 56, 76, 88, 89, 92, 96, 100, 206, 254 }) {
        for (uint8_t flip : { 0xFF, 0x01 }) {
            SCOPED_TRACE(std::to_string(field) + " ^ " + std::to_string(flip));
            std::vector<uint8_t> damaged = data;
            damaged[kSuperBlockAt + field] ^= flip;
            ChildResult child = restoreInChild(damaged, kSizeKiB * 2, true);
            EXPECT_TRUE(child.exited) << describe(child);
            EXPECT_TRUE(child.status == 0 || child.status == 1 || child.status == 2)
                << describe(child);
            if (child.out.find("fatal: The saved superblock") != std::string::npos) {
                EXPECT_EQ(readBytes(target, 0, 4096), std::string(4096, '\0'));
            }
        }
    }
    std::vector<uint8_t> damaged = data;
    damaged[kSuperBlockAt + 24] = 9;   // a block size of 512 KiB
    ChildResult child = restoreInChild(damaged, kSizeKiB * 2, true);
    EXPECT_TRUE(child.exitedWith(1)) << describe(child);
    EXPECT_EQ(child.out, "fatal: The saved superblock does not describe an ext2 filesystem this "
                         "element can hold.\n");
}

// Onto the saved element the superblock is written as saved, not adapted:
// a block count the element cannot hold (the groups and inodes brought in
// line, so that the layout alone is sound) is refused before anything is
// written, as it is for another size; the intact stream still restores.
TEST_F(Ext2StreamTest, OntoTheSavedElementTheSuperBlockMustFitIt)
{
    auto get32 = [&](size_t at) {
        return (uint32_t)data[at] | (uint32_t)data[at + 1] << 8 | (uint32_t)data[at + 2] << 16 |
               (uint32_t)data[at + 3] << 24;
    };
    auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = (uint8_t)(value >> (8 * i));
    };
    ChildResult child = restoreInChild(data, kSizeKiB * 2, false, true);
    EXPECT_TRUE(child.exitedWith(0)) << describe(child);
    std::string check;
    EXPECT_TRUE(e2fsckClean(target, &check)) << check;

    uint32_t firstBlock = get32(kSuperBlockAt + 20);
    uint32_t perGroup = get32(kSuperBlockAt + 32);
    uint32_t inodesPerGroup = get32(kSuperBlockAt + 40);
    // 2^20 groups: a terabyte volume on a 6 MiB element.
    const uint32_t groups = 1u << 20;
    std::vector<uint8_t> damaged = data;
    put32(damaged, kSuperBlockAt + 4, firstBlock + perGroup * groups);
    put32(damaged, kSuperBlockAt + 0, inodesPerGroup * groups);
    child = restoreInChild(damaged, kSizeKiB * 2, true, true);
    EXPECT_TRUE(child.exitedWith(1)) << describe(child);
    EXPECT_EQ(child.out, "fatal: The saved superblock does not describe an ext2 filesystem this "
                         "element can hold.\n");
    EXPECT_EQ(readBytes(target, 0, 4096), std::string(4096, '\0'));
}

namespace {

// A backup set of an ext2 image and its simulated element after the
// mapping pass.
class Ext2StreamSimulation : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        if (findTool("mke2fs").empty())
            GTEST_SKIP() << "e2fsprogs missing";
        initIoLimits();
        registerExt2Driver();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
    }

    void TearDown() override
    {
        simulated.close();
        MountTableFixture::TearDown();
        if (host != nullptr)
            host->release();
        DriverManager::registerDriverType(kDriverExt2, { nullptr, nullptr, nullptr });
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    SimulatedBackup simulated;
};

}  // namespace

TEST_F(Ext2StreamSimulation, TheDriverReadsEveryFileOutOfTheBackup)
{
    static const struct {
        const char* options;
        uint64_t sizeKiB;
    } cases[] = {
        { kOptions, kSizeKiB },
        { "-b 4096 -I 256 -O none,flex_bg,metadata_csum,sparse_super,filetype,resize_inode,extent,64bit", 16384 / 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::string image = scratch.file("ext.img");
        std::vector<std::string> contents;
        std::string output;
        std::string tree = makeTree(scratch, &contents);
        ASSERT_TRUE(makeExt2Image(image, c.sizeKiB, c.options, "", tree, &output)) << output;
        runCommand("rm -rf " + shellQuote(tree) + " " + shellQuote(host->root() + "/set"));
        uint64_t minimum = 0, maximum = 0;
        {
            char* text = nullptr;
            Support_Bloc* support = openRawFile(image.c_str(), nullptr, true, &text);
            ASSERT_NE(support, nullptr) << (text != nullptr ? text : "");
            support->ensureOpen();
            Flux_Bloc* save = createExt2Stream(support, true, true, 0, 0);
            ASSERT_NE(save, nullptr);
            minimum = save->getMinimumRestoreSize();
            maximum = save->getMaximumRestoreSize();
            EXPECT_TRUE(roundtrip::saveElement(save, host->root() + "/set", 1 << 20, 6, nullptr));
            delete save;
            closeImageSupport(support);
        }
        EXPECT_LT(minimum, maximum);
        ASSERT_NO_FATAL_FAILURE(simulated.open(host->root() + "/set", [&](Support_Bloc* support) {
            return createExt2Stream(support, false, true, minimum, maximum);
        }));
        IO_Driver* driver = simulated.mount(kDriverExt2);
        ASSERT_NE(driver, nullptr);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(readThroughDriver(driver, "/f" + std::to_string(i) + ".bin") == contents[i]);
        }
        simulated.close();
    }
}

// The backup pair of a sparse_super2 superblock as a restore reads it:
// numbers past the volume dropped, the lower non-zero one first, a number
// given twice kept once.
TEST(Ext2BackupGroups, SavedPairIsPutInOrder)
{
    static const struct {
        uint64_t first, second, groups, wantFirst, wantSecond;
    } cases[] = {
        { 1, 7, 8, 1, 7 },  { 7, 1, 8, 1, 7 },  { 0, 5, 8, 5, 0 },  { 5, 0, 8, 5, 0 },
        { 1, 9, 8, 1, 0 },  { 9, 3, 8, 3, 0 },  { 4, 4, 8, 4, 0 },  { 0, 0, 8, 0, 0 },
        { 8, 8, 8, 0, 0 },  { 1, 0, 2, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second) + " of " +
                     std::to_string(c.groups));
        uint64_t pair[2] = { c.first, c.second };
        Flux_Ext2fs::orderBackupGroups(pair, c.groups);
        EXPECT_EQ(pair[0], c.wantFirst);
        EXPECT_EQ(pair[1], c.wantSecond);
    }
}
