// A file over a block list reads and overwrites across runs, holes,
// uninitialised runs and partial clusters, moves whole clusters straight
// to the device in runs, and stops at the end of a short list.
#include "filesystems/driver/Fichier_Generique.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystems/driver/BlockList.h"
#include "imaging/io/IoCodes.h"
#include "support/MemorySupport.h"
#include "support/ToyFilesystem.h"

namespace {

// Sectors are 512 bytes throughout. readOf and writeOf turn cluster numbers into sector numbers by
// multiplying by kSectors.
const uint32_t kCluster = 1024;   // two sectors
const uint32_t kSectors = 2;

// Built as {is write, first sector, sector count}. For example, readOf(10, 3) is {false, 20, 6}.
typedef MemorySupport::Transfer Transfer;

// Runs: 3 clusters at 10, a hole of 2, 2 uninitialised at 20, 4 at 30:
// 11 clusters.
BlockList layout(Driver* driver)
{
    BlockList blocks(driver, BlockList::kNoLimit);
    blocks.appendRun(10, 3);
    blocks.appendHole(2);
    blocks.appendUninitialisedRun(20, 2);
    blocks.appendRun(30, 4);
    return blocks;
}

// What a file over layout() holds on a support filled with the pattern.
std::string expectedBytes(uint64_t size)
{
    // Maps each file cluster to its device cluster, with -1 for the two hole and two uninitialised
    // clusters, which read as zeros. File byte 7*1024 is therefore byte 0 of the pattern in sector
    // 60.
    static const int64_t kClusterOf[11] = { 10, 11, 12, -1, -1, -1, -1, 30, 31, 32, 33 };
    std::string bytes;
    for (int64_t cluster : kClusterOf)
        for (uint32_t s = 0; s < kSectors; ++s)
            for (uint32_t b = 0; b < 512; ++b)
                bytes.push_back(cluster < 0 ? '\0'
                                            : static_cast<char>(MemorySupport::patternByte(
                                                  static_cast<uint64_t>(cluster) * kSectors + s, b)));
    // Cuts the bytes to the file size. A size of 2*1024+1 keeps a single byte of device cluster
    // 12.
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

Transfer readOf(uint64_t cluster, uint32_t clusters)
{
    return Transfer{ false, cluster * kSectors, clusters * kSectors };
}

Transfer writeOf(uint64_t cluster, uint32_t clusters)
{
    return Transfer{ true, cluster * kSectors, clusters * kSectors };
}

// A file "f" over layout() of size bytes, open in mode, on a volume whose
// sectors hold the pattern and move in one transfer per run; the transfer
// log starts empty.
IO_File* openLayoutFile(ToyVolume& volume, uint64_t size, unsigned mode)
{
    volume.support->fillPattern();
    // The log is cleared after the open, so it records only the transfers that the test's own
    // reads and writes make.
    volume.support->setRetry(false);
    BlockList blocks = layout(volume.driver);
    volume.driver->addFileOver("f", blocks, size);
    IO_File* file = volume.driver->openFile("f", mode, nullptr, nullptr);
    volume.support->transfers.clear();
    return file;
}

class FichierGeneriqueTest : public ::testing::Test
{
protected:
    // toy can be taken from volume.driver here because volume is declared first and so is built
    // first.
    FichierGeneriqueTest() : toy(volume.driver) {}

    IO_File* open(uint64_t size, unsigned mode) { return openLayoutFile(volume, size, mode); }

    ToyVolume volume;
    ToyDriver* toy;
};

}  // namespace

TEST_F(FichierGeneriqueTest, ReadsAcrossRunsHolesAndUninitialisedClusters)
{
    static const struct {
        const char* name;
        uint64_t size;
        uint64_t position;
        size_t length;
        std::vector<Transfer> transfers;
    } cases[] = {
        { "everything, whole clusters", 11 * kCluster, 0, 11 * kCluster,
          { readOf(10, 3), readOf(30, 4) } },
        { "three bytes across a cluster boundary", 11 * kCluster, kCluster - 2, 3,
          { readOf(10, 1), readOf(11, 1) } },
        { "partial first and last clusters", 11 * kCluster, 100, 2 * kCluster,
          { readOf(10, 1), readOf(11, 1), readOf(12, 1) } },
        { "from inside the hole to the end", 11 * kCluster, 3 * kCluster + 5, 8 * kCluster,
          { readOf(30, 4) } },
        { "only hole and uninitialised clusters", 11 * kCluster, 3 * kCluster, 4 * kCluster, {} },
        { "the last cluster partly", 10 * kCluster + 7, 9 * kCluster, 2 * kCluster,
          { readOf(32, 1), readOf(33, 1) } },
        { "a size inside a cluster", 2 * kCluster + 1, 0, 4 * kCluster,
          { readOf(10, 2), readOf(12, 1) } },
    };
    // Each case gets a fresh volume, so files and transfer logs from one case never reach the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToyVolume local;
        IO_File* file = openLayoutFile(local, c.size, kOpenRead);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->seek(c.position));
        // The log is cleared after the seek, so only the read's own transfers are compared.
        local.support->transfers.clear();
        std::string buffer(c.length, 'x');
        // Takes the smaller of the bytes left and the length. For "the last cluster partly", the
        // size is 10247 and the position 9216, so the read returns 1031 bytes rather than 2048.
        uint64_t expected = c.size - c.position < c.length ? c.size - c.position : c.length;
        EXPECT_EQ(file->read(&buffer[0], c.length), expected);
        EXPECT_EQ(local.driver->errorCode, 0);
        EXPECT_EQ(buffer.substr(0, static_cast<size_t>(expected)),
                  expectedBytes(c.size).substr(static_cast<size_t>(c.position),
                                               static_cast<size_t>(expected)));
        EXPECT_EQ(file->getPosition(), c.position + expected);
        // Hole and uninitialised clusters cause no transfer. A cluster that is only partly wanted
        // is read on its own. In "a size inside a cluster", clusters 10 and 11 move together while
        // cluster 12 is read alone for its one byte.
        EXPECT_EQ(local.support->transfers, c.transfers);
        local.driver->closeFile(&file);
    }
}

TEST_F(FichierGeneriqueTest, WholeClustersMoveInTransfersAsLargeAsTheSupportAllows)
{
    BlockList blocks(toy, BlockList::kNoLimit);
    // A run of 200 clusters at cluster 100 covers sectors 200 to 599. The loop below splits those
    // 400 sectors into pieces the same way transferLength does.
    blocks.appendRun(100, 200);
    toy->addFileOver("big", blocks, 200 * kCluster);
    IO_File* file = toy->openFile("big", kOpenRead, nullptr, nullptr);
    volume.support->transfers.clear();
    std::vector<char> buffer(200 * kCluster);
    EXPECT_EQ(file->read(buffer.data(), buffer.size()), buffer.size());
    uint64_t sector = 200;
    uint64_t left = 400;
    std::vector<Transfer> expected;
    while (left != 0) {
        uint32_t n = volume.support->transferLength(sector, left);
        expected.push_back(Transfer{ false, sector, n });
        sector += n;
        left -= n;
    }
    // Makes sure the support really limits the transfer length, so the test checks splitting and
    // not one single transfer.
    EXPECT_GT(expected.size(), 1u);
    EXPECT_EQ(volume.support->transfers, expected);
    toy->closeFile(&file);
}

TEST_F(FichierGeneriqueTest, EndsAndBoundaries)
{
    IO_File* file = open(11 * kCluster, kOpenRewrite);
    ASSERT_NE(file, nullptr);
    char byte = 1;
    // At the exact end: 0 without error.
    EXPECT_TRUE(file->seek(11 * kCluster));
    EXPECT_EQ(file->read(&byte, 1), 0u);
    EXPECT_EQ(toy->errorCode, 0);
    // A write in place may not extend.
    EXPECT_EQ(file->writeInPlace(&byte, 1), 0u);
    EXPECT_EQ(toy->errorCode, kIoModifyAfterEnd);
    // Seeking past the size fails and leaves the position.
    EXPECT_FALSE(file->seek(11 * kCluster + 1));
    EXPECT_EQ(toy->errorCode, kIoSeekAfterEnd);
    EXPECT_EQ(file->getPosition(), 11u * kCluster);
    // A position past the size (the file shrank under it) reads nothing.
    static_cast<Fichier_Generique*>(file)->position = 11 * kCluster + 1;
    EXPECT_EQ(file->read(&byte, 1), 0u);
    EXPECT_EQ(toy->errorCode, kIoReadAfterEnd);
    EXPECT_EQ(file->write(&byte, 1), 0u);
    EXPECT_EQ(toy->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->read(&byte, 0), 0u);
    // None of these calls reaches the device.
    EXPECT_TRUE(volume.support->transfers.empty());

    // Closed, every operation fails with 0x10000.
    EXPECT_TRUE(file->close());
    EXPECT_FALSE(file->close());
    EXPECT_EQ(toy->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->read(&byte, 1), 0u);
    EXPECT_EQ(toy->errorCode, kIoInvalidOpenMode);
    EXPECT_EQ(file->writeInPlace(&byte, 1), 0u);
    EXPECT_EQ(toy->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->seek(0));
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_EQ(toy->errorCode, kIoInvalidOpenMode);
    EXPECT_FALSE(file->flush());
    toy->closeFile(&file);
}

TEST_F(FichierGeneriqueTest, OverwritesInPlace)
{
    static const struct {
        const char* name;
        uint64_t position;
        size_t length;
        char fill;
        uint64_t done;
        int error;
        std::vector<Transfer> transfers;
    } cases[] = {
        { "whole clusters straight", 0, 3 * kCluster, 'w', 3 * kCluster, 0, { writeOf(10, 3) } },
        { "a partial cluster through the buffer", 10, 20, 'w', 20, 0,
          { readOf(10, 1), writeOf(10, 1) } },
        { "partial, whole, partial", kCluster - 1, kCluster + 2, 'w', kCluster + 2, 0,
          { readOf(10, 1), writeOf(10, 1), writeOf(11, 1), readOf(12, 1), writeOf(12, 1) } },
        { "zeros over the hole and the uninitialised run", 3 * kCluster + 3, 3 * kCluster, '\0',
          3 * kCluster, 0, {} },
        { "data over the hole", 2 * kCluster, 2 * kCluster, 'w', kCluster, kDriverSparseNotZero,
          { writeOf(12, 1) } },
        { "data over the uninitialised run", 5 * kCluster + 1, 10, 'w', 0,
          kDriverSparseNotZero, {} },
        { "up to the end", 7 * kCluster, 4 * kCluster, 'w', 4 * kCluster, 0, { writeOf(30, 4) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToyVolume local;
        IO_File* file = openLayoutFile(local, 11 * kCluster, kOpenRewrite);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->seek(c.position));
        local.support->transfers.clear();
        std::string data(c.length, c.fill);
        EXPECT_EQ(file->writeInPlace(data.data(), data.size()), c.done);
        EXPECT_EQ(local.driver->errorCode, c.error);
        EXPECT_EQ(file->getPosition(), c.position + c.done);
        EXPECT_EQ(local.support->transfers, c.transfers);
        // The file reads back as before with the bytes done replaced.
        std::string wanted = expectedBytes(11 * kCluster);
        wanted.replace(static_cast<size_t>(c.position), static_cast<size_t>(c.done),
                       std::string(static_cast<size_t>(c.done), c.fill));
        std::string read(11 * kCluster, 'x');
        file->seek(0);
        EXPECT_EQ(file->read(&read[0], read.size()), read.size());
        EXPECT_TRUE(read == wanted);
        local.driver->closeFile(&file);
    }
}

TEST_F(FichierGeneriqueTest, AListShorterThanTheSizeStopsAtItsEnd)
{
    // 11 clusters listed, 12 claimed.
    IO_File* file = open(12 * kCluster, kOpenRewrite);
    ASSERT_NE(file, nullptr);
    std::string buffer(12 * kCluster, 'x');
    EXPECT_EQ(file->read(&buffer[0], buffer.size()), 11u * kCluster);
    EXPECT_EQ(toy->errorCode, kDriverReadIncomplete);
    EXPECT_EQ(file->getPosition(), 11u * kCluster);
    EXPECT_TRUE(buffer.substr(0, 11 * kCluster) == expectedBytes(11 * kCluster));

    ASSERT_TRUE(file->seek(10 * kCluster + 5));
    volume.support->transfers.clear();
    std::string data(kCluster, 'w');
    // Writing from 10245 leaves only 1019 bytes before the list ends. Device cluster 33 is read,
    // patched and written back, then the write stops with kDriverModifyIncomplete.
    EXPECT_EQ(file->writeInPlace(data.data(), data.size()), kCluster - 5u);
    EXPECT_EQ(toy->errorCode, kDriverModifyIncomplete);
    EXPECT_EQ(volume.support->transfers, (std::vector<Transfer>{ readOf(33, 1), writeOf(33, 1) }));
    toy->closeFile(&file);
}

TEST_F(FichierGeneriqueTest, DeviceFailuresStopWithTheBytesDone)
{
    IO_File* file = open(11 * kCluster, kOpenRewrite);
    ASSERT_NE(file, nullptr);
    // Sector 62 lies in device cluster 31. The run at 30 moves in one transfer, so cluster 30 is
    // lost too, and the read keeps 7 clusters: three run clusters plus four zero clusters.
    volume.support->failRead(31 * kSectors);
    std::string buffer(11 * kCluster, 'x');
    EXPECT_EQ(file->read(&buffer[0], buffer.size()), 7u * kCluster);
    EXPECT_EQ(toy->errorCode, kDriverBadSectorRead);
    EXPECT_EQ(file->getPosition(), 7u * kCluster);

    // Sector 23 is the second sector of device cluster 11. Byte 1023 in cluster 10 is written,
    // then writing back the patched cluster 11 fails, so 1 byte is done.
    volume.support->failWrite(11 * kSectors + 1);
    ASSERT_TRUE(file->seek(kCluster - 1));
    std::string data(3, 'w');
    EXPECT_EQ(file->writeInPlace(data.data(), data.size()), 1u);
    EXPECT_EQ(toy->errorCode, kDriverBadSectorWrite);
    toy->closeFile(&file);
}

TEST(FichierGenerique, AReadOnlyDriverRefusesWritesInPlace)
{
    MemorySupport* support = new MemorySupport(64, 512);
    // This read-only driver lives outside a ToyVolume, so the test releases it and then its own
    // support use at the end.
    ToyDriver* toy = new ToyDriver(support, kSectors, true);
    BlockList blocks(toy, BlockList::kNoLimit);
    blocks.appendRun(4, 1);
    toy->addFileOver("f", blocks, 10);
    IO_File* file = toy->openFile("f", kOpenRewrite, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // A read-only driver refuses the write before any transfer, with kDriverReadOnly.
    EXPECT_EQ(file->writeInPlace("x", 1), 0u);
    EXPECT_EQ(toy->errorCode, kDriverReadOnly);
    EXPECT_TRUE(support->transfers.empty());
    toy->closeFile(&file);
    toy->release();
    support->release(0);
}
