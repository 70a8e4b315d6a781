// MFT records on mkntfs images filled by ntfscp: streams read equal to the
// file put there, records written back byte for byte, writes in place,
// with a new size and out of a full record judged by ntfscat, ntfsresize
// and ntfsfix, and mutated records that must fail cleanly.
#include "filesystems/ntfs/NTFS_MFT.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_AttributNonResident.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "support/DiskImages.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "support/TestPaths.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// The 100000-byte stream spans many 4096-byte clusters, while the five-byte file written next
// gives a record whose data is tested as resident further down.
TEST_F(NtfsVolume, ReadsPiecesOfFilesAcrossClusters)
{
    std::string data = randomBytes(100000, 9);
    std::string host = scratch.file("data.bin");
    std::ofstream(host, std::ios::binary) << data;
    ASSERT_TRUE(copyIntoNtfs(image, host, "data.bin"));
    std::ofstream(scratch.file("small.txt"), std::ios::binary) << "hello";
    ASSERT_TRUE(copyIntoNtfs(image, scratch.file("small.txt"), "small.txt"));
    uint64_t record = ntfsRecordOf(image, "data.bin");
    uint64_t small = ntfsRecordOf(image, "small.txt");

    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    bool failed = false;
    NTFS_MFT* file = NTFS_MFT::open(record, mount.driver, &failed);
    ASSERT_NE(nullptr, file);
    // The offsets straddle the first cluster boundary (4094 to 4096) and the end of the stream: at
    // 99990, 100 bytes are asked for but only 100000 - 99990 = 10 remain, and a read at exactly
    // 100000 returns 0.
    static const struct { uint64_t offset; size_t count; size_t expected; } cases[] = {
        { 0, 100000, 100000 }, { 1, 3, 3 }, { 4094, 3, 3 }, { 4096, 8192, 8192 },
        { 5000, 20000, 20000 }, { 99990, 100, 10 }, { 100000, 10, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // The buffer is one byte longer than asked and filled with 'x', so the last check catches
        // a read that writes past count.
        std::vector<char> buffer(c.count + 1, 'x');
        size_t got = file->readAttribute(kAttrData, nullptr, 0, c.offset, c.count, buffer.data());
        EXPECT_EQ(c.expected, got);
        EXPECT_EQ(data.substr(c.offset, c.expected), std::string(buffer.data(), got));
        EXPECT_EQ('x', buffer[c.count]);
    }
    std::vector<char> buffer(10);
    // The code is cleared first, so the next check sees only what this out-of-range read sets.
    mount.driver->errorCode = 0;
    // Offset 100001 lies one byte past the end of the stream, unlike the case at 100000, and must
    // return 0 and report kIoReadAfterEnd.
    EXPECT_EQ(0u, file->readAttribute(kAttrData, nullptr, 0, 100001, 1, buffer.data()));
    EXPECT_EQ(kIoReadAfterEnd, mount.driver->errorCode);
    file->release();

    NTFS_MFT* resident = NTFS_MFT::open(small, mount.driver, &failed);
    ASSERT_NE(nullptr, resident);
    EXPECT_FALSE(resident->findAttribute(kAttrData, nullptr, 0)->isNonResident());
    EXPECT_EQ(5u, resident->readAttribute(kAttrData, nullptr, 0, 0, 10, buffer.data()));
    EXPECT_EQ("hello", std::string(buffer.data(), 5));
    EXPECT_TRUE(resident->hasAsciiName("small.txt"));
    // A prefix of the name does not match, so hasAsciiName compares the whole name.
    EXPECT_FALSE(resident->hasAsciiName("small.tx"));
    resident->release();
}

TEST_F(NtfsVolume, WritesRecordsBackByteForByte)
{
    // The image is captured before mounting, so the final comparison covers every byte the mount
    // and the record writes touch.
    std::string original = fileBytes(image);
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        for (uint64_t n = 0; n < 16; ++n) {
            SCOPED_TRACE(n);
            bool failed = false;
            NTFS_MFT* record = NTFS_MFT::open(n, mount.driver, &failed);
            ASSERT_NE(nullptr, record);
            // Offset 24 of an MFT record header holds the bytes in use, which usedSize(false) must
            // reproduce from the parsed attributes.
            EXPECT_EQ(record->usedSize(false), readLe32(record->image + 24));
            EXPECT_TRUE(record->write());
            record->release();
        }
    }
    // The whole image is compared only after the mount's scope has ended, so writing records 0 to
    // 15 back must change no byte anywhere.
    EXPECT_TRUE(original == fileBytes(image));
}

TEST_F(NtfsVolume, WritesInPlaceExtendsAndTruncates)
{
    std::string data = randomBytes(100000, 21);
    std::string host = scratch.file("data.bin");
    std::ofstream(host, std::ios::binary) << data;
    ASSERT_TRUE(copyIntoNtfs(image, host, "data.bin"));
    uint64_t record = ntfsRecordOf(image, "data.bin");

    // The steps run in order on the same record, each starting from the size the previous one
    // left. The resize steps set the size to offset plus count: 99000 + 30000 = 129000, then 50001
    // + 10 = 50011, then 50011 + 70000 = 120011, then 0, then 12345.
    static const struct { const char* step; uint64_t offset; size_t count; bool resize; } steps[] = {
        { "in place, unaligned", 5000, 3000, false },
        { "in place, whole clusters", 8192, 8192, false },
        { "extend past the end", 99000, 30000, true },
        { "cut inside a cluster", 50001, 10, true },
        { "grow from the middle of a cluster", 50011, 70000, true },
        { "truncate", 0, 0, true },
        { "write from empty", 0, 12345, true },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // The seed is derived from offset plus count, so each step writes different bytes; the
        // truncate step's seed is 0 but its count is also 0.
        std::string bytes = randomBytes(s.count, unsigned(s.offset + s.count));
        {
            // Each step mounts the image again, so it reads back what the previous step flushed
            // rather than anything held in memory.
            NtfsMount mount(image, 512);
            ASSERT_FALSE(mount.failed);
            mount.driver->startModification();
            bool failed = false;
            NTFS_MFT* file = NTFS_MFT::open(record, mount.driver, &failed);
            ASSERT_NE(nullptr, file);
            // writeAttribute may resize the stream, while writeAttributeInPlace keeps its size and
            // only overwrites existing bytes.
            size_t written = s.resize
                ? file->writeAttribute(kAttrData, nullptr, 0, s.offset, s.count, bytes.data())
                : file->writeAttributeInPlace(kAttrData, nullptr, 0, s.offset, s.count,
                                              bytes.data());
            EXPECT_EQ(s.count, written) << std::hex << mount.driver->errorCode;
            EXPECT_TRUE(file->write()) << std::hex << mount.driver->errorCode;
            file->release();
            EXPECT_TRUE(mount.driver->flush());
        }
        // The expected content is rebuilt the same way: a resize keeps the bytes before offset and
        // ends the stream after the new ones, while an in-place write replaces bytes inside it.
        if (s.resize)
            data = data.substr(0, s.offset) + bytes;
        else
            data.replace(s.offset, s.count, bytes);
        // ntfscat reads the stream by record number on its own, independently of the driver.
        EXPECT_TRUE(data == ntfsCat(image, "-i " + std::to_string(record)));
        expectConsistent(image);
    }
}

TEST_F(NtfsVolume, AResidentStreamThatOutgrowsItsRecordMovesOut)
{
    std::ofstream(scratch.file("small.txt"), std::ios::binary) << "hello";
    ASSERT_TRUE(copyIntoNtfs(image, scratch.file("small.txt"), "small.txt"));
    uint64_t record = ntfsRecordOf(image, "small.txt");
    std::string bytes = randomBytes(3000, 4);
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        mount.driver->startModification();
        bool failed = false;
        NTFS_MFT* file = NTFS_MFT::open(record, mount.driver, &failed);
        ASSERT_NE(nullptr, file);
        // Within the record's room the stream stays resident.
        EXPECT_EQ(200u, file->writeAttribute(kAttrData, nullptr, 0, 5, 200, bytes.data()));
        EXPECT_FALSE(file->findAttribute(kAttrData, nullptr, 0)->isNonResident());
        // Rewriting 3000 bytes from offset 0 no longer fits, so the attribute must turn
        // non-resident within the same call.
        EXPECT_EQ(3000u, file->writeAttribute(kAttrData, nullptr, 0, 0, 3000, bytes.data()))
            << std::hex << mount.driver->errorCode;
        EXPECT_TRUE(file->findAttribute(kAttrData, nullptr, 0)->isNonResident());
        EXPECT_TRUE(file->write()) << std::hex << mount.driver->errorCode;
        file->release();
        EXPECT_TRUE(mount.driver->flush());
    }
    EXPECT_TRUE(bytes == ntfsCat(image, "-i " + std::to_string(record)));
    std::string info = runTool(findTool("ntfsinfo") + " -f -i " + std::to_string(record) + " " + image);
    // ntfsinfo prints the data size in decimal with its hex form, and 3000 is 0xbb8.
    EXPECT_NE(std::string::npos, info.find("3000 (0xbb8)")) << info;
    expectConsistent(image);
}

TEST_F(NtfsVolume, SurvivesMutatedRecords)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    std::mt19937 random(17);
    size_t recordSize = mount.driver->getRecordSize();
    for (uint64_t n = 0; n < 12; ++n) {
        size_t size = 0;
        // The clean copy of each record is released with free once its 300 rounds are done.
        unsigned char* clean = mount.driver->readMftRecord(n, &size);
        ASSERT_NE(nullptr, clean);
        for (int round = 0; round < 300; ++round) {
            unsigned char* image = static_cast<unsigned char*>(malloc(recordSize));
            memcpy(image, clean, recordSize);
            // Each round changes between one and six bytes.
            int flips = 1 + int(random() % 6);
            for (int f = 0; f < flips; ++f) {
                // Most flips in the header and first attributes.
                size_t at = random() % (random() % 2 ? 400 : recordSize);
                // One flip in four sets the byte to 0xFF; the others toggle a single bit.
                image[at] = (unsigned char)(random() % 4 == 0 ? 0xFF : image[at] ^ (1u << (random() % 8)));
            }
            bool failed = false;
            // fromImage may refuse the mutated bytes and return null; the test only asks that
            // parsing and the calls below finish without crashing.
            NTFS_MFT* record = NTFS_MFT::fromImage(n, image, recordSize, nullptr, mount.driver,
                                                   &failed);
            if (record != nullptr) {
                size_t got = 0;
                unsigned char* content = record->readWholeAttribute(kAttrData, nullptr, 0, &got);
                // The content is released with free; it may be null, and free does nothing with
                // null.
                free(content);
                record->hasAsciiName("$MFT");
                record->release();
            }
        }
        free(clean);
    }
}

TEST_F(NtfsVolume, AppendsRunsAfterTheAllocation)
{
    std::string data = randomBytes(10000, 3);
    std::string host = scratch.file("data.bin");
    std::ofstream(host, std::ios::binary) << data;
    ASSERT_TRUE(copyIntoNtfs(image, host, "data.bin"));
    uint64_t record = ntfsRecordOf(image, "data.bin");
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        mount.driver->startModification();
        bool failed = false;
        NTFS_MFT* file = NTFS_MFT::open(record, mount.driver, &failed);
        ASSERT_NE(nullptr, file);
        NTFS_AttributNonResident* stream =
            static_cast<NTFS_AttributNonResident*>(file->findAttribute(kAttrData, nullptr, 0));
        ASSERT_TRUE(stream->isNonResident());
        // The allocated size is taken before appending, so the check below measures only the
        // appended runs.
        uint64_t allocated = stream->getAllocatedSize();
        uint64_t first = 0;
        // allocateClusters sets first to the start of the clusters it found and returns how many
        // it got, which here must be all 4.
        ASSERT_EQ(4u, mount.driver->allocateClusters(first, 4, 1));
        NTFS_DataRun run = { int64_t(first), 4, kRunAllocated };
        EXPECT_EQ(0, stream->appendRun(run));
        // The sparse hole of 6 clusters needs no disk clusters, so lcn stays 0.
        NTFS_DataRun hole = { 0, 6, kRunSparse };
        EXPECT_EQ(0, stream->appendRun(hole));
        // 4 allocated clusters plus 6 sparse ones add 10 * 4096 = 40960 bytes; for example, an
        // allocation of 12288 bytes must become 53248.
        EXPECT_EQ(allocated + 10 * 4096, stream->getAllocatedSize());
        NTFS_DataRunList* runs = stream->getRuns();
        ASSERT_GE(runs->getSize(), 2u);
        EXPECT_EQ(kRunSparse, (*runs)[runs->getSize() - 1].kind);
        EXPECT_EQ(allocated / 4096 + 10, runs->clusterCount());
        // The list returned by getRuns belongs to the caller.
        delete runs;
        EXPECT_TRUE(file->write());
        file->release();
        EXPECT_TRUE(mount.driver->flush());
    }
    // The new runs lie past the data size, so the stream still reads as the original 10000 bytes.
    EXPECT_TRUE(data == ntfsCat(image, "-i " + std::to_string(record)));
    expectConsistent(image);
}
