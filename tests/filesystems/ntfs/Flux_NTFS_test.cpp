// The NTFS save stream over mkntfs images, through the pump: a stream cut
// short or too long never ends as a success, a damaged header stops the
// restore unless -nocrc, and under -nocrc damaged header and boot-sector
// bytes end the restore cleanly, never by a crash or a hang.
#include "filesystems/ntfs/Flux_NTFS.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsStreamRegistration.h"
#include "host/TransferLimits.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/ElementSimule.h"
#include "imaging/supports/RawFiles.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/DriverFileBytes.h"
#include "support/SimulatedBackup.h"
#include "support/ScratchHostDriver.h"
#include "support/MountTableFixture.h"
#include "support/AddressSpaceLimit.h"
#include "support/BackupRoundTrip.h"
#include "support/StreamPump.h"
#include "support/ImageFileSupport.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "support/StreamBytes.h"
#include "support/StreamOptions.h"
#include "support/TestPaths.h"

namespace {

const size_t kHeaderAt = 16;
const size_t kBootAt = 16 + 31;   // plus the bitmap length

// The header's bitmap length set to length, its CRC made right again.
void setBitmapLength(std::vector<uint8_t>* bytes, uint64_t length)
{
    uint8_t* header = bytes->data() + kHeaderAt;
    for (int i = 0; i < 8; ++i)
        header[10 + i] = (uint8_t)(length >> (8 * i));
    for (int i = 0; i < 4; ++i)
        header[27 + i] = 0;
    uint32_t crc = (uint32_t)crc32(0L, header, 31);
    for (int i = 0; i < 4; ++i)
        header[27 + i] = (uint8_t)(crc >> (8 * i));
}

uint64_t bitmapLength(const std::vector<uint8_t>& bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[kHeaderAt + 10 + i];
    return value;
}

class NtfsStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveNtfsTools())
            GTEST_SKIP() << "ntfs-3g tools missing";
        initIoLimits();
        registerNtfsDriver();
        image = scratch.file("source.img");
        ASSERT_TRUE(makeNtfsImage(image, 8 << 20, 512, 4096));
        std::string file = scratch.file("data");
        std::ofstream(file) << randomBytes(300000, 5);
        ASSERT_TRUE(copyIntoNtfs(image, file, "data.bin"));
        ImageFileSupport* from = openImageSupport(image);
        Flux_Bloc* save = createNtfsStream(from, true, true, 0);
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
        DriverManager::registerDriverType(kDriverNtfs, { nullptr, nullptr, nullptr });
    }

    // Restores bytes into a new zero image of sectors in a child; the
    // fatal text, if any, is printed as "fatal: TEXT", the end texts as
    // "end: TEXT". With a room, the child's address space may grow by at
    // most that many bytes.
    ChildResult restoreInChild(const std::vector<uint8_t>& bytes, uint64_t sectors, bool noCrc,
                               uint64_t room = 0)
    {
        target = scratch.file("target.img");
        EXPECT_TRUE(makeSparseImage(target, sectors));
        return runInChild(
            [&] {
                if (room != 0 && !limitAddressSpace(room))
                    _exit(100);
                StreamOptions options;
                options.noCrc = noCrc;
                ImageFileSupport* to = openImageSupport(target);
                Flux_Bloc* restore = createNtfsStream(to, false, false, maximum);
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
    std::vector<uint8_t> data;
    uint64_t minimum = 0;
    uint64_t maximum = 0;
};

}  // namespace

TEST_F(NtfsStreamTest, RestoredWholeIsConsistent)
{
    ChildResult child = restoreInChild(data, 8 << 11, false);
    EXPECT_TRUE(child.exitedWith(0)) << describe(child);
    expectConsistent(target);
    ASSERT_NE(ntfsRecordOf(target, "data.bin"), UINT64_MAX);
    EXPECT_EQ(ntfsCat(target, "-i " + std::to_string(ntfsRecordOf(target, "data.bin"))),
              ntfsCat(image, "-i " + std::to_string(ntfsRecordOf(image, "data.bin"))));
}

// A stream that lacks a sector or has one too many never ends as a success.
TEST_F(NtfsStreamTest, ShortOrLongStreamIsNeverASuccess)
{
    std::vector<uint8_t> shorter(data.begin(), data.end() - 512);
    std::vector<uint8_t> longer = data;
    longer.insert(longer.end(), 512, 0x5A);
    for (const std::vector<uint8_t>* bytes : { &shorter, &longer }) {
        SCOPED_TRACE(bytes == &shorter ? "short" : "long");
        ChildResult child = restoreInChild(*bytes, 8 << 11, false);
        EXPECT_TRUE(child.exited) << describe(child);
        EXPECT_NE(child.status, 0) << describe(child);
    }
    ChildResult child = restoreInChild(shorter, 8 << 11, false);
    EXPECT_NE(child.out.find("end: All sectors were not written or more sectors were written "
                             "than expected."),
              std::string::npos)
        << describe(child);
}

// A flipped header or bitmap byte is refused by its CRC.
TEST_F(NtfsStreamTest, DamagedHeaderOrBitmapStopsTheRestore)
{
    for (size_t offset : { kHeaderAt + 3, kHeaderAt + 20, kBootAt + 2 }) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> damaged = data;
        damaged[offset] ^= 0x10;
        ChildResult child = restoreInChild(damaged, 8 << 11, false);
        EXPECT_TRUE(child.exitedWith(1)) << describe(child);
        EXPECT_EQ(child.out, "fatal: Additional specific header has a bad CRC value.\n");
        EXPECT_EQ(readBytes(target, 0, 512), std::string(512, '\0'));
    }
}

// A header asking for a 4 GiB bitmap, followed by a few KiB, costs the
// memory of what arrived, not of what was asked: the restore ends with the
// short-stream text inside a small address space.
TEST_F(NtfsStreamTest, HugeBitmapLengthCostsOnlyTheBytesThatArrive)
{
    std::vector<uint8_t> hostile(data.begin(), data.begin() + kBootAt + 300000);
    setBitmapLength(&hostile, 0xFFFFFFFFull);
    ChildResult child = restoreInChild(hostile, 8 << 11, false, 256 << 20);
    EXPECT_TRUE(child.exitedWith(2)) << describe(child);
    EXPECT_EQ(child.out, "end: All sectors were not written or more sectors were written than "
                         "expected.\n");
    EXPECT_EQ(readBytes(target, 0, 512), std::string(512, '\0'));
}

// Under -nocrc every header byte and the boot sector's size fields are
// flipped in turn: the restore stops or finishes, never by a signal.
TEST_F(NtfsStreamTest, FlippedHeaderAndBootBytesNeverCrash)
{
    std::vector<size_t> offsets;
    for (size_t i = 0; i < 31; ++i)
        offsets.push_back(kHeaderAt + i);
    size_t boot = kBootAt + bitmapLength(data);
    for (size_t i : { 11, 12, 13, 40, 41, 44, 47, 48, 64 })
        offsets.push_back(boot + i);
    for (size_t offset : offsets) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> damaged = data;
        damaged[offset] ^= 0xFF;
        ChildResult child = restoreInChild(damaged, 8 << 11, true);
        EXPECT_TRUE(child.exited) << describe(child);
        EXPECT_TRUE(child.status == 0 || child.status == 1 || child.status == 2)
            << describe(child);
    }
}

// 4096-byte sectors: saved and restored into an image half as large again,
// the boot copy in the new last sector.
TEST_F(NtfsStreamTest, FourKiBSectorsRestoreIntoALargerImage)
{
    std::string big = scratch.file("big.img");
    ASSERT_TRUE(makeNtfsImage(big, 16 << 20, 4096, 8192));
    std::string file = scratch.file("more");
    std::ofstream(file) << randomBytes(500000, 9);
    ASSERT_TRUE(copyIntoNtfs(big, file, "more.bin"));
    std::vector<uint8_t> bytes;
    uint64_t most = 0;
    {
        ImageFileSupport* from = openImageSupport(big, 4096);
        Flux_Bloc* save = createNtfsStream(from, true, true, 0);
        ASSERT_NE(save, nullptr);
        most = save->getMaximumRestoreSize();
        ASSERT_TRUE(saveToBytes(save, &bytes).ok);
        delete save;
        closeImageSupport(from);
    }
    std::string grown = scratch.file("grown.img");
    uint64_t sectors = (24 << 20) / 4096;
    ASSERT_LE(sectors, most);
    ASSERT_EQ(runCommand("truncate -s " + std::to_string(24 << 20) + " " + shellQuote(grown)), 0);
    ChildResult child = runInChild(
        [&] {
            StreamOptions options;
            ImageFileSupport* to = openImageSupport(grown, 4096);
            Flux_Bloc* restore = createNtfsStream(to, false, false, most);
            restore->setErrorCallback([](const char*) {});
            PumpResult result = restoreFromBytes(bytes, restore);
            delete restore;
            closeImageSupport(to);
            _exit(result.ok ? 0 : 2);
        },
        nullptr, 60);
    EXPECT_TRUE(child.exitedWith(0)) << describe(child);
    expectConsistent(grown);
    ASSERT_NE(ntfsRecordOf(grown, "more.bin"), UINT64_MAX);
    EXPECT_EQ(ntfsCat(grown, "-i " + std::to_string(ntfsRecordOf(grown, "more.bin"))),
              ntfsCat(big, "-i " + std::to_string(ntfsRecordOf(big, "more.bin"))));
    EXPECT_EQ(readBytes(grown, (sectors - 1) * 4096, 4096), readBytes(grown, 0, 4096));
}

namespace {

// A backup set of an NTFS image and its simulated element after the
// mapping pass.
class NtfsStreamSimulation : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        if (!haveNtfsTools())
            GTEST_SKIP() << "ntfs-3g tools missing";
        initIoLimits();
        registerNtfsDriver();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
    }

    void TearDown() override
    {
        simulated.close();
        MountTableFixture::TearDown();
        if (host != nullptr)
            host->release();
        DriverManager::registerDriverType(kDriverNtfs, { nullptr, nullptr, nullptr });
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    SimulatedBackup simulated;
};

}  // namespace

TEST_F(NtfsStreamSimulation, TheDriverReadsEveryFileOutOfTheBackup)
{
    std::string image = scratch.file("ntfs.img");
    ASSERT_TRUE(makeNtfsImage(image, 12 << 20, 512, 1024));
    std::vector<std::string> contents;
    for (int i = 0; i < 3; ++i) {
        contents.push_back(randomBytes(size_t(70000 * (i + 1) + i), 30 + i));
        std::string file = scratch.file("in" + std::to_string(i));
        std::ofstream(file) << contents.back();
        ASSERT_TRUE(copyIntoNtfs(image, file, "f" + std::to_string(i) + ".bin"));
    }
    uint64_t minimum = 0, maximum = 0;
    {
        // A raw file, as the program saves one: its description goes into
        // the header.
        char* text = nullptr;
        Support_Bloc* support = openRawFile(image.c_str(), nullptr, true, &text);
        ASSERT_NE(support, nullptr) << (text != nullptr ? text : "");
        support->ensureOpen();
        Flux_Bloc* save = createNtfsStream(support, true, true, 0);
        ASSERT_NE(save, nullptr);
        minimum = save->getMinimumRestoreSize();
        maximum = save->getMaximumRestoreSize();
        EXPECT_TRUE(roundtrip::saveElement(save, host->root() + "/set", 1 << 20, 6, nullptr));
        delete save;
        closeImageSupport(support);
    }
    EXPECT_LT(minimum, maximum);
    ASSERT_NO_FATAL_FAILURE(simulated.open(host->root() + "/set", [&](Support_Bloc* support) {
        return createNtfsStream(support, false, true, maximum);
    }));
    IO_Driver* driver = simulated.mount(kDriverNtfs);
    ASSERT_NE(driver, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(readThroughDriver(driver, "/f" + std::to_string(i) + ".bin") == contents[i]);
    }
}
