// Compressed, sparse and many-stream files on an image that ntfs-3g
// filled through its compression option (512-byte clusters, 8 KiB units):
// text.txt (record 65) has compressed units only; mixed.bin (66)
// compressed, plain and all-sparse units with runs across unit
// boundaries; tiny.txt (67) is resident; sparse.bin (68) a sparse file;
// streams.bin (69) has 40 named streams spread over extension records
// through an attribute list.
#include "filesystems/ntfs/NTFS_AttributNonResident.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "support/DiskImages.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "support/TestPaths.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "imaging/streams/LittleEndian.h"

// Each of records 65 to 68 is read whole and then in 40 random pieces, and both must equal what
// ntfscat prints for the same record.
TEST_F(NtfsCompressedVolume, ReadsCompressedAndSparseFilesAsNtfscatGives)
{
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed) << std::hex << mount.code();
    for (uint64_t n = 65; n <= 68; ++n) {
        SCOPED_TRACE(n);
        // The expected bytes come from the ntfs-3g tool, so the decoder is checked against another
        // implementation's reading of the same record.
        std::string expected = ntfsCat(image, "-i " + std::to_string(n));
        bool failed = false;
        NTFS_MFT* file = NTFS_MFT::open(n, mount.driver, &failed);
        ASSERT_NE(nullptr, file);
        size_t size = 0;
        // A null name with length 0 selects the unnamed data stream; the returned block is
        // released with free, and on failure the driver's error code is printed.
        unsigned char* content = file->readWholeAttribute(kAttrData, nullptr, 0, &size);
        ASSERT_NE(nullptr, content) << std::hex << mount.driver->errorCode;
        EXPECT_TRUE(expected == std::string(reinterpret_cast<char*>(content), size));
        free(content);
        // Pieces that start and end inside units and cross them.
        std::mt19937 random{ unsigned(n) };
        for (int i = 0; i < 40; ++i) {
            // Offsets reach the size itself, so a read that starts exactly at the end is tried and
            // must give nothing; counts of up to 19999 bytes can span three 8 KiB units. Because
            // substr cuts the expectation at the end, reads that run past it must come back short.
            uint64_t offset = random() % (expected.size() + 1);
            size_t count = random() % 20000;
            // One spare byte keeps data() pointing at storage when count is 0.
            std::vector<char> buffer(count + 1);
            size_t got = file->readAttribute(kAttrData, nullptr, 0, offset, count, buffer.data());
            ASSERT_EQ(expected.substr(offset, count), std::string(buffer.data(), got)) << offset;
        }
        file->release();
    }
}

// Each case changes one byte of the data attribute in a copy of record 65 and builds the file from
// that copy; a read must then return 0 bytes and set the case's error code.
TEST_F(NtfsCompressedVolume, RefusesUnitsItCannotDecode)
{
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed);
    size_t size = 0;
    unsigned char* clean = mount.driver->readMftRecord(65, &size);
    ASSERT_NE(nullptr, clean);
    // The 16-bit value at byte 20 is where the record's attributes start; each attribute's 32-bit
    // length at +4 leads to the next one until the type is the data attribute.
    size_t data = readLe16(clean + 20);
    while (readLe32(clean + data) != kAttrData)
        data += readLe32(clean + data + 4);
    // Byte 34 holds the unit size as a power of two in clusters, so 2 gives 4 clusters of 512
    // bytes (2 KiB) and 32 gives 2^32 clusters; byte 13 is the high byte of the attribute's flags.
    static const struct { const char* reason; size_t offset; unsigned char value; int code; } cases[] = {
        { "2 KiB units", 34, 2, kNtfsCompressionUnit },
        { "units of 2^32 clusters", 34, 32, kNtfsCompressionUnit },
        { "encrypted", 13, 0x40, kNtfsEncrypted },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // A fresh copy per case keeps each change alone in its record.
        unsigned char* copy = static_cast<unsigned char*>(malloc(size));
        memcpy(copy, clean, size);
        copy[data + c.offset] = c.value;
        bool failed = false;
        NTFS_MFT* file = NTFS_MFT::fromImage(65, copy, size, nullptr, mount.driver, &failed);
        ASSERT_NE(nullptr, file);
        char buffer[16];
        // Cleared so that the check below sees only the code this read sets.
        mount.driver->errorCode = 0;
        EXPECT_EQ(0u, file->readAttribute(kAttrData, nullptr, 0, 0, sizeof(buffer), buffer));
        EXPECT_EQ(c.code, mount.driver->errorCode);
        file->release();
    }
    free(clean);
}

// Writing 20000 bytes from offset 0 of mixed.bin replaces its whole content; the data attribute
// must then be neither compressed nor sparse, and ntfs-3g must agree once the mount is gone.
TEST_F(NtfsCompressedVolume, RewritingACompressedFileFromItsStartMakesItPlain)
{
    std::string bytes = randomBytes(20000, 8);
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        mount.driver->startModification();
        bool failed = false;
        NTFS_MFT* file = NTFS_MFT::open(66, mount.driver, &failed);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(bytes.size(), file->writeAttribute(kAttrData, nullptr, 0, 0, bytes.size(),
                                                     bytes.data()))
            << std::hex << mount.driver->errorCode;
        EXPECT_FALSE(file->findAttribute(kAttrData, nullptr, 0)->isCompressedOrSparse());
        EXPECT_TRUE(file->write()) << std::hex << mount.driver->errorCode;
        file->release();
        EXPECT_TRUE(mount.driver->flush());
    }
    // Read after the mount's scope has ended, so ntfscat sees what flush put on the image.
    EXPECT_TRUE(bytes == ntfsCat(image, "-i 66"));
    std::string info = runTool(findTool("ntfsinfo") + " -f -i 66 " + image);
    EXPECT_EQ(std::string::npos, info.find("COMPRESSED")) << info;
    expectConsistent(image);
}


// Record 69 keeps its streams in extension records reached through an attribute list: six of them
// are read, the record is written back unchanged and ntfsinfo must print the same; then a damaged
// extension record must make the open fail.
TEST_F(NtfsCompressedVolume, FindsAttributesThroughTheAttributeList)
{
    // Taken before any mount, so the later run compares against the untouched record.
    std::string before = runTool(findTool("ntfsinfo") + " -v -i 69 " + image);
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        bool failed = false;
        NTFS_MFT* file = NTFS_MFT::open(69, mount.driver, &failed);
        ASSERT_NE(nullptr, file) << std::hex << mount.driver->errorCode;
        EXPECT_NE(0u, file->extensionRecords.getSize());
        NTFS_MFT::T_NameList* names = file->getAttributeNames(kAttrData);
        // 41 names: the 40 named streams plus the unnamed one.
        ASSERT_EQ(41u, names->getSize());
        delete names;
        // i = 0, 7, ..., 35 picks six streams spread over the records.
        for (int i = 0; i < 40; i += 7) {
            char name[16];
            snprintf(name, sizeof(name), "stream%02d", i);
            SCOPED_TRACE(name);
            unsigned char wide[32];
            // The 8 ASCII characters of "streamNN" become 16 bytes of little-endian UTF-16, the
            // length passed below.
            for (size_t k = 0; k < 8; ++k) {
                wide[2 * k] = (unsigned char)name[k];
                wide[2 * k + 1] = 0;
            }
            size_t size = 0;
            unsigned char* content = file->readWholeAttribute(kAttrData, wide, 16, &size);
            ASSERT_NE(nullptr, content);
            EXPECT_TRUE(ntfsCat(image, std::string("-i 69 -n ") + name) ==
                        std::string(reinterpret_cast<char*>(content), size));
            free(content);
        }
        EXPECT_TRUE(file->hasAsciiName("streams.bin"));
        // Written back, base and extension records say what they said
        // (the stale bytes ntfs-3g left past their ends become zeros).
        EXPECT_TRUE(file->write()) << std::hex << mount.driver->errorCode;
        file->release();
    }
    EXPECT_EQ(before, runTool(findTool("ntfsinfo") + " -v -i 69 " + image));
    expectConsistent(image);

    // An extension record that names another base is refused.
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    size_t size = 0;
    bool failed = false;
    NTFS_MFT* file = NTFS_MFT::open(69, mount.driver, &failed);
    ASSERT_NE(nullptr, file);
    // The first extension record's number, taken before the file is released.
    uint64_t extension = file->extensionRecords[0]->recordNumber;
    file->release();
    unsigned char* record = mount.driver->readMftRecord(extension, &size);
    ASSERT_NE(nullptr, record);
    // Byte 32 of a record names its base record; pointing it at 68, the sparse file, makes this
    // extension belong to another file.
    record[32] = 68;
    ASSERT_TRUE(mount.driver->writeMftRecord(extension, record));
    free(record);
    EXPECT_EQ(nullptr, NTFS_MFT::open(69, mount.driver, &failed));
    EXPECT_EQ(kNtfsAttributeList, mount.driver->errorCode);
}

// Writes into compressed units and over holes: touched compressed units
// become plain, the others stay compressed; zeros over a hole allocate
// nothing, one non-zero byte allocates its unit.

// Writes into compressed units and over holes: touched compressed units
// become plain, the others stay compressed; zeros over a hole allocate
// nothing, one non-zero byte allocates its unit.
TEST_F(NtfsCompressedVolume, WritesIntoCompressedUnitsAndHoles)
{
    // With 512-byte clusters a unit is 16 clusters, so a unit stored in 2 clusters gains 16 - 2 =
    // 14 when it becomes plain. Bytes 10000..10099 lie inside unit 1 (8192..16383); 16000..16999
    // cross into unit 2 at 16384. The value -999 marks a step whose change is not checked.
    static const struct {
        const char* step;
        uint64_t record;
        uint64_t offset;
        size_t count;
        bool resize;
        bool zeros;
        int64_t allocatedClusters;   // change of the stream's allocated clusters
    } steps[] = {
        { "in place inside a compressed unit", 65, 10000, 100, false, false, 16 - 2 },
        // Unit 1 is plain since the step above: only unit 2 changes.
        { "in place across two units", 65, 16000, 1000, false, false, 16 - 2 },
        { "zeros over a hole", 68, 50000, 4000, false, true, 0 },
        { "one byte into a hole", 68, 200000, 1, false, false, 1 },
        { "new size from inside a compressed unit", 66, 40000, 3000, true, false, -999 },
    };
    // Each step mounts the image afresh and starts from what the step before left there, so the
    // order of the table matters.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        std::string expected = ntfsCat(image, "-i " + std::to_string(s.record));
        // Zeros for the hole step, otherwise random bytes from seed 77.
        std::string bytes = s.zeros ? std::string(s.count, '\0') : randomBytes(s.count, 77);
        int64_t before = 0;
        int64_t after = 0;
        {
            NtfsMount mount(image, 512);
            ASSERT_FALSE(mount.failed);
            mount.driver->startModification();
            bool failed = false;
            NTFS_MFT* file = NTFS_MFT::open(s.record, mount.driver, &failed);
            ASSERT_NE(nullptr, file);
            NTFS_DataRunList* runs = file->getAttributeRuns(kAttrData, nullptr, 0);
            before = int64_t(runs->allocatedClusterCount());
            delete runs;
            // The resizing step uses writeAttribute, after which the stream is expected to end
            // with the written bytes; the other steps write in place and keep the size.
            size_t written = s.resize
                ? file->writeAttribute(kAttrData, nullptr, 0, s.offset, s.count, bytes.data())
                : file->writeAttributeInPlace(kAttrData, nullptr, 0, s.offset, s.count,
                                              bytes.data());
            EXPECT_EQ(s.count, written) << std::hex << mount.driver->errorCode;
            runs = file->getAttributeRuns(kAttrData, nullptr, 0);
            after = int64_t(runs->allocatedClusterCount());
            delete runs;
            EXPECT_TRUE(file->write()) << std::hex << mount.driver->errorCode;
            file->release();
            EXPECT_TRUE(mount.driver->flush());
        }
        if (s.allocatedClusters != -999) {
            EXPECT_EQ(s.allocatedClusters, after - before);
        }
        // The expectation is modelled on ntfscat's earlier output: cut and appended for a resize,
        // overwritten in place otherwise.
        if (s.resize)
            expected = expected.substr(0, s.offset) + bytes;
        else
            expected.replace(s.offset, s.count, bytes);
        EXPECT_TRUE(expected == ntfsCat(image, "-i " + std::to_string(s.record)));
        expectConsistent(image);
    }
}

// Rewriting the attribute list succeeds while the lookup order matches it; once entry 1 and the
// last entry are swapped, the rewrite must be refused with the attribute-list code.
TEST_F(NtfsCompressedVolume, RewritesTheAttributeListOnlyInItsOwnOrder)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    bool failed = false;
    NTFS_MFT* file = NTFS_MFT::open(69, mount.driver, &failed);
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->rewriteAttributeList());
    // Two attributes swapped in the lookup order no longer match the list.
    size_t last = file->lookupList.getSize() - 1;
    NTFS_Attribut* held = file->lookupList[1];
    file->lookupList[1] = file->lookupList[last];
    file->lookupList[last] = held;
    // Cleared so that only this call's code is checked.
    mount.driver->errorCode = 0;
    EXPECT_FALSE(file->rewriteAttributeList());
    EXPECT_EQ(kNtfsAttributeList, mount.driver->errorCode);
    file->release();
}
