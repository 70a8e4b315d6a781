// The NTFS driver on mkntfs images judged by the ntfs-3g tools: mounting
// with every sector and cluster size, the codes of damaged boot sectors
// and system records, the dirty flag, the volume name, the boot copy, the
// bitmap with its MFT zone, the bad-cluster reset and the driver kind.
#include "filesystems/ntfs/NTFS_Driver.h"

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
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "support/ImageFileSupport.h"
#include "imaging/streams/LittleEndian.h"

// Each sector and cluster pair gets a fresh 24 MiB image. The pairs run from a cluster equal to
// the sector up to 64 KiB clusters, on both 512- and 4096-byte sectors.
TEST_F(NtfsVolume, MountsWithEverySectorAndClusterSize)
{
    static const struct { unsigned sector; unsigned cluster; } cases[] = {
        { 512, 512 }, { 512, 1024 }, { 512, 4096 }, { 512, 65536 },
        { 4096, 4096 }, { 4096, 8192 }, { 4096, 65536 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sector) + "/" + std::to_string(c.cluster));
        std::string path = scratch.file("sizes.img");
        ASSERT_TRUE(makeNtfsImage(path, 24 << 20, c.sector, c.cluster));
        // 70000 bytes exceed even a 64 KiB cluster, so in every case the file spans at least two
        // clusters. The cluster size is the second argument, so each case gets its own bytes.
        std::string data = randomBytes(70000, c.cluster);
        std::string host = scratch.file("data.bin");
        std::ofstream(host, std::ios::binary) << data;
        ASSERT_TRUE(copyIntoNtfs(path, host, "data.bin"));
        // UINT64_MAX means no record was found for the name, and the loop below would have nothing
        // to compare against.
        uint64_t record = ntfsRecordOf(path, "data.bin");
        ASSERT_NE(UINT64_MAX, record);

        // The second argument is the sector size of the support. It is matched to the image, so
        // the boot sector's bytes per sector agree with it.
        NtfsMount mount(path, c.sector);
        ASSERT_FALSE(mount.failed) << std::hex << mount.code();
        NTFS_Driver* driver = mount.driver;
        EXPECT_EQ(c.cluster, driver->getClusterSize());
        // mkntfs writes version 3.1 into $Volume's volume information, and the mount exposes it in
        // these two fields.
        EXPECT_EQ(3, driver->majorVersion);
        EXPECT_EQ(1, driver->minorVersion);
        // A clean read-write mount reports 0xFC7. ADirtyVolumeStaysDirty compares this with the
        // values for dirty and read-only mounts.
        EXPECT_EQ(0xFC7u, driver->getCapabilities());

        // Every system file's data, and the file put there, as ntfscat
        // gives them.
        for (uint64_t n : { uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(4), uint64_t(6),
                            uint64_t(7), uint64_t(10), record }) {
            SCOPED_TRACE(n);
            bool failed = false;
            // Records 0, 1, 2, 4, 6, 7 and 10 are $MFT, $MFTMirr, $LogFile, $AttrDef, $Bitmap,
            // $Boot and $UpCase, plus the copied file. Each record's unnamed $DATA is read whole
            // and compared byte for byte with ntfscat -i.
            NTFS_MFT* mft = NTFS_MFT::open(n, driver, &failed);
            ASSERT_NE(nullptr, mft) << std::hex << driver->errorCode;
            size_t size = 0;
            unsigned char* content = mft->readWholeAttribute(kAttrData, nullptr, 0, &size);
            std::string expected = ntfsCat(path, "-i " + std::to_string(n));
            // The size is checked before the content, so a short read fails the case before the
            // byte comparison.
            ASSERT_EQ(expected.size(), size);
            ASSERT_NE(nullptr, content);
            // ntfscat shows the records of $MFT and $MFTMirr with their
            // update sequences undone; the stream itself holds them done.
            if (n < 2)
                undoFixups(content, size, driver->getRecordSize());
            EXPECT_TRUE(expected == std::string(reinterpret_cast<char*>(content), size));
            free(content);
            mft->release();
        }
    }
}

TEST_F(NtfsVolume, RefusesDamagedBootSectors)
{
    // The pristine sector is kept so that each case below starts from it and damages exactly one
    // field.
    std::string boot = readBytes(image, 0, 512);
    // Offsets are those of the NTFS boot sector. At 11, 00 04 reads little-endian as 1024, not the
    // support's 512. At 64 the signed record-size byte 0xE0 is -32, a record of 2^32 bytes, and
    // 0xF8 is -8, 256 bytes, below a 512-byte sector. A byte at 54 or 62 lands high in the $MFT or
    // $MFTMirr cluster numbers at 48 and 56, past the volume. 0x80 at 55 sets the top bit, so the
    // sector number overflows.
    static const struct { const char* reason; size_t offset; std::string bytes; int code; } cases[] = {
        { "bytes per sector", 11, std::string("\x00\x04", 2), kNtfsBadBootSector },
        { "sectors per cluster not a power of two", 13, "\x03", kNtfsBadBootSector },
        { "no sectors per cluster", 13, std::string("\x00", 1), kNtfsBadBootSector },
        { "reserved sectors", 14, "\x01", kNtfsBadBootSector },
        { "media F7", 21, "\xF7", kNtfsBadBootSector },
        { "FAT field", 17, "\x01", kNtfsBadBootSector },
        { "sectors per FAT", 22, "\x01", kNtfsBadBootSector },
        { "large sector count", 33, "\x01", kNtfsBadBootSector },
        { "more sectors than the support", 45, "\x01", kNtfsBadBootSector },
        { "no record size", 64, std::string("\x00", 1), kNtfsBadBootSector },
        { "no index size", 68, std::string("\x00", 1), kNtfsBadBootSector },
        { "signature", 511, "\x55", kNtfsBadBootSector },
        { "record of 2^32 bytes", 64, "\xE0", kNtfsBadRecordSize },
        { "record smaller than a sector", 64, "\xF8", kNtfsBadRecordSize },
        { "$MFT past the volume", 54, "\x01", kNtfsBadMftCluster },
        { "$MFTMirr past the volume", 62, "\x01", kNtfsBadMftCluster },
        { "$MFT wraps the sector number", 55, "\x80", kNtfsBadMftCluster },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Rewriting the whole sector first undoes the damage left by the previous case.
        writeBytes(image, 0, boot);
        writeBytes(image, c.offset, c.bytes);
        NtfsMount mount(image, 512);
        EXPECT_TRUE(mount.failed);
        EXPECT_EQ(c.code, mount.code()) << std::hex << mount.code();
        // After a refusal, the bytes-per-sector field of the driver's copy reads zero rather than
        // the damaged value.
        EXPECT_EQ(0, mount.driver->bootSector[11]);
    }
    // Media F0 is accepted.
    writeBytes(image, 0, boot);
    // Besides the 0xF8 that mkntfs writes, media byte 0xF0 must also mount.
    writeBytes(image, 21, "\xF0");
    NtfsMount f0(image, 512);
    EXPECT_FALSE(f0.failed);
}

TEST_F(NtfsVolume, RefusesDamagedSystemRecords)
{
    // The whole image is kept so each case restores both record 3 and its mirror before damaging
    // one byte.
    std::string original = fileBytes(image);
    uint64_t volume = recordOffset(image, 3);
    uint64_t information = attributeOffset(image, 3, kAttrVolumeInformation);
    ASSERT_NE(0u, information);
    std::string attribute = readBytes(image, information, 24);
    // Bytes 20-21 of a resident attribute header give the offset of its value. Adding that offset
    // yields the absolute offset of the volume information value. Bytes 8 and 9 of the value are
    // the major and minor version, and byte 10 starts the flags.
    uint64_t value = information + readLe16(reinterpret_cast<const unsigned char*>(attribute.data()) + 20);
    // With 1024-byte records on 512-byte sectors, the update sequence count at 6 is 3 (one number
    // plus two blocks), so 2 and 4 are both wrong. 0x0800 at 28 claims 2048 allocated bytes. Byte
    // 1022 is the tail of the second block, which must equal the sequence number. 0x40 at byte 5
    // adds 16384 to the attribute length, 0xFF at 16 stretches the value length, and 0x71 makes
    // the type unknown.
    static const struct { const char* reason; uint64_t offset; std::string bytes; int code; } cases[] = {
        { "no FILE", volume, "BAAD", kNtfsBadRecordHeader },
        { "not in use", volume + 22, std::string("\x00", 1), kNtfsBadRecordHeader },
        { "update sequence count 2", volume + 6, "\x02", kNtfsBadRecordHeader },
        { "update sequence count 4", volume + 6, "\x04", kNtfsBadRecordHeader },
        { "bytes allocated", volume + 28, std::string("\x00\x08", 2), kNtfsBadRecordHeader },
        { "fixup of the second block", volume + 1022, "\x77", kNtfsBadFixup },
        { "version 3.2", value + 9, "\x02", kNtfsBadVersion },
        { "version 4.0", value + 8, std::string("\x04\x00", 2), kNtfsBadVersion },
        { "attribute longer than the record", information + 5, "\x40", kNtfsAttributeSize },
        { "value past the attribute", information + 16, "\xFF", kNtfsAttributeDefinition },
        { "volume information missing", information, "\x71", kNtfsAttributeNotFound },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        writeBytes(image, 0, original);
        writeBytes(image, c.offset, c.bytes);
        NtfsMount mount(image, 512);
        EXPECT_TRUE(mount.failed);
        EXPECT_EQ(c.code, mount.code()) << std::hex << mount.code();
    }
    // Version 2.7 is accepted.
    writeBytes(image, 0, original);
    // Major version 2 mounts while 3.2 and 4.0 do not, and majorVersion then reads 2.
    writeBytes(image, value + 8, std::string("\x02\x07", 2));
    NtfsMount old(image, 512);
    EXPECT_FALSE(old.failed);
    EXPECT_EQ(2, old.driver->majorVersion);
}

TEST_F(NtfsVolume, ADirtyVolumeStaysDirty)
{
    uint64_t information = attributeOffset(image, 3, kAttrVolumeInformation);
    std::string attribute = readBytes(image, information, 24);
    uint64_t value = information + readLe16(reinterpret_cast<const unsigned char*>(attribute.data()) + 20);
    // Byte 10 of the volume information value is the low byte of the volume flags; writing 1 marks
    // the volume dirty before the driver reads it.
    writeBytes(image, value + 10, "\x01");
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        // A volume found dirty mounts with 0xFC3 instead of the clean 0xFC7.
        EXPECT_EQ(0xFC3u, mount.driver->getCapabilities());
        EXPECT_TRUE(mount.driver->keepDirty);
        // With keepDirty set, the flush leaves the flag as found. The disk is checked after the
        // scope destroys the mount.
        EXPECT_TRUE(mount.driver->flush());
    }
    EXPECT_EQ(1, readBytes(image, value + 10, 1)[0]);
    NtfsMount readOnly(image, 512, true);
    // Mounted read-only, the same dirty volume reports 0xFC1.
    EXPECT_EQ(0xFC1u, readOnly.driver->getCapabilities());
}

TEST_F(NtfsVolume, SetsAndClearsTheDirtyFlagAsNtfsinfoSees)
{
    std::string original = fileBytes(image);
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        // The scope closes the mount so the flag is on disk before ntfsinfo reads it; -f makes
        // ntfsinfo open a dirty volume.
        EXPECT_TRUE(mount.driver->setVolumeDirty(true));
    }
    std::string info = runTool("ntfsinfo -f -m " + image);
    EXPECT_NE(std::string::npos, info.find("Volume Flags: 0x0001")) << info;
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        // A volume this driver marked dirty is seen as dirty again on the next mount.
        EXPECT_TRUE(mount.driver->keepDirty);
        // While volumeFlagBusy is set, setVolumeDirty refuses the change; clearing it lets the
        // same call succeed.
        mount.driver->volumeFlagBusy = true;
        EXPECT_FALSE(mount.driver->setVolumeDirty(false));
        mount.driver->volumeFlagBusy = false;
        EXPECT_TRUE(mount.driver->setVolumeDirty(false));
    }
    info = runTool("ntfsinfo -f -m " + image);
    EXPECT_NE(std::string::npos, info.find("Volume Flags: 0x0000")) << info;
    // Record 3 and its mirror are back to the very bytes mkntfs wrote.
    EXPECT_TRUE(original == fileBytes(image));
}

TEST_F(NtfsVolume, KnowsTheNameTheBootCopyAndTheRecogniser)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    char* name = mount.driver->getVolumeName(nullptr);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("TestVol", name);
    free(name);

    // The fixture image is 16 MiB, which is 32768 sectors of 512 bytes. The copy is expected in
    // the last one, sector 32767, and must equal sector 0.
    uint64_t sectors = (16 << 20) / 512;
    EXPECT_EQ(sectors - 1, mount.driver->findBootSectorCopy());
    EXPECT_EQ(readBytes(image, 0, 512), readBytes(image, (sectors - 1) * 512, 512));

    std::string boot = readBytes(image, 0, 512);
    uint16_t bytesPerSector = 0;
    uint8_t type = 0, media = 0;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(boot.data());
    // Null pointers skip outputs the caller does not want. The support size 16 << 20 matches the
    // volume.
    EXPECT_TRUE(recogniseNtfsBootSector(b, 512, 16 << 20, &bytesPerSector, nullptr, nullptr,
                                        &media, nullptr, nullptr, &type));
    EXPECT_EQ(512, bytesPerSector);
    EXPECT_EQ(7, type);
    EXPECT_EQ(0xF8, media);
    // 511 bytes are too short for a boot sector, and a 1 MiB support is smaller than the 16 MiB
    // volume the sector describes, so both calls refuse.
    EXPECT_FALSE(recogniseNtfsBootSector(b, 511, 16 << 20, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr));
    EXPECT_FALSE(recogniseNtfsBootSector(b, 512, 1 << 20, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr));
    // A 512-byte boot sector fits in one sector of 512 or 4096 bytes but needs two of 256.
    EXPECT_EQ(1, ntfsBootSectorsNeeded(512));
    EXPECT_EQ(1, ntfsBootSectorsNeeded(4096));
    EXPECT_EQ(2, ntfsBootSectorsNeeded(256));
}

TEST_F(NtfsVolume, SystemRecordsDoNotOpenAsFiles)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    // Record 15 lies among the first 16 records that NTFS reserves for system use, and opening it
    // by id is refused.
    EXPECT_EQ(nullptr, mount.driver->openFileById(15, 0, 0, 15, IO_DirEntry::T_FileType(0)));
    EXPECT_EQ(kNtfsSystemRecord, mount.driver->errorCode);
}

TEST_F(NtfsVolume, CountsFreeClustersAsTheBitmapSays)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    // ntfscat -i 6 gives $Bitmap's data. Bit c%8 of byte c/8 stands for cluster c, and 0 means
    // free.
    std::string bitmap = ntfsCat(image, "-i 6");
    uint64_t clusters = mount.driver->getClusterCount();
    uint64_t free = 0;
    for (uint64_t c = 0; c < clusters; ++c)
        if ((bitmap[c / 8] >> (c % 8) & 1) == 0)
            ++free;
    // The fixture uses 4096-byte clusters, so the free size is the free count times 4096.
    EXPECT_EQ(free * 4096, mount.driver->getFreeSize(nullptr));
    EXPECT_NE(0u, mount.driver->mftZoneLength);
    // A fresh mount has an MFT zone, and it takes at most an eighth of the clusters.
    EXPECT_LE(mount.driver->mftZoneLength, clusters / 8);
}

TEST_F(NtfsVolume, AllocatesAroundTheMftZone)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    NTFS_Driver* driver = mount.driver;
    // ensureBitmap loads the map so the test can edit it directly. Nothing is written, because
    // bitmapModified is reset at the end.
    ASSERT_TRUE(driver->ensureBitmap(true));
    BitMap* map = driver->bitmap;
    uint64_t clusters = driver->getClusterCount();
    // Everything used but a 7-cluster run at 3000 and the zone.
    uint64_t zoneStart = driver->mftZoneStart;
    ASSERT_NE(0u, driver->mftZoneLength);
    map->setRange(0, clusters);
    map->clearRange(3000, 7);

    uint64_t first = 0;
    // The only free run, 7 clusters, cannot hold 64. The allocator therefore gives up the zone and
    // takes 64 clusters from its start, leaving mftZoneLength 0.
    EXPECT_EQ(64u, driver->allocateClusters(first, 64, 0));
    EXPECT_EQ(zoneStart, first);   // the zone was given up for the request
    EXPECT_EQ(0u, driver->mftZoneLength);

    // With no zone the short run is returned as it is.
    map->setRange(0, clusters);
    map->clearRange(3000, 7);
    first = 0;
    // With the zone gone, the 7-cluster run is all that is left. The call returns its length and
    // start instead of failing, and the caller must ask again for the rest.
    EXPECT_EQ(7u, driver->allocateClusters(first, 64, 0));
    EXPECT_EQ(3000u, first);
    first = 0;
    // After those 7 clusters are taken, nothing is free, so the call returns 0 and errorCode
    // becomes ENOSPC.
    EXPECT_EQ(0u, driver->allocateClusters(first, 1, 0));
    EXPECT_EQ(ENOSPC, driver->errorCode);

    // Freeing the run just before the zone start moves the zone back.
    driver->mftZoneStart = 2000;
    map->clearRange(2000, 50);
    // With 2000..2049 free and the zone start moved to 2000, reserveMftZone measures the free run
    // there: 50 clusters.
    driver->reserveMftZone();
    EXPECT_EQ(50u, driver->mftZoneLength);
    // Freeing 1990..1999, which ends right at the zone start, extends the zone backwards: start
    // 1990, length 50+10 = 60.
    EXPECT_TRUE(driver->freeClusters(1990, 10));
    EXPECT_EQ(1990u, driver->mftZoneStart);
    EXPECT_EQ(60u, driver->mftZoneLength);

    // A hint at the zone start takes it, and the zone moves after the run.
    first = 1990;
    // A request hinted at 1990 takes 1990..2009 from the zone, which then starts at 2010 with
    // 60-20 = 40 left.
    EXPECT_EQ(20u, driver->allocateClusters(first, 20, 0));
    EXPECT_EQ(1990u, first);
    EXPECT_EQ(2010u, driver->mftZoneStart);
    EXPECT_EQ(40u, driver->mftZoneLength);

    // Nothing of this reaches the disk: the map is forgotten unflushed.
    driver->bitmapModified = false;
}

TEST_F(NtfsVolume, FlushesTheBitmapWithoutTheZone)
{
    std::string before = ntfsCat(image, "-i 6");
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        uint64_t first = 0;
        uint32_t got = mount.driver->allocateClusters(first, 10, 1);
        ASSERT_EQ(10u, got);
        // Allocating and then freeing the same 10 clusters should leave the on-disk bitmap exactly
        // as before.
        EXPECT_TRUE(mount.driver->freeClusters(first, got));
        EXPECT_TRUE(mount.driver->flush());
        EXPECT_FALSE(mount.driver->bitmapModified);
    }
    // Equality shows that the flushed $Bitmap does not mark the MFT zone as used.
    EXPECT_TRUE(before == ntfsCat(image, "-i 6"));
    bool clean = false;
    // -n makes ntfsfix check without writing anything.
    runTool("ntfsfix -n " + image, &clean);
    EXPECT_TRUE(clean);
}

TEST_F(NtfsVolume, ReadOnlyDriversWriteNothing)
{
    std::string original = fileBytes(image);
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed);
    std::vector<unsigned char> cluster(4096);
    // The read-only mount refuses the write with kDriverReadOnly before any byte reaches the
    // image.
    EXPECT_FALSE(mount.driver->writeClusters(100, 1, cluster.data()));
    EXPECT_EQ(kDriverReadOnly, mount.driver->errorCode);
    EXPECT_FALSE(mount.driver->setBootSector(cluster.data(), true));
    // Cluster getClusterCount() is one past the last, so the read fails with kNtfsRunClusters.
    EXPECT_FALSE(mount.driver->readClusters(mount.driver->getClusterCount(), 1, cluster.data()));
    EXPECT_EQ(kNtfsRunClusters, mount.driver->errorCode);
    EXPECT_TRUE(original == fileBytes(image));
}

TEST_F(NtfsVolume, ResetsTheBadClusterList)
{
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        EXPECT_TRUE(mount.driver->resetBadClusters()) << std::hex << mount.driver->errorCode;
        EXPECT_TRUE(mount.driver->flush());
    }
    bool read = false;
    std::string bad = ntfsCat(image, "-i 8 -n '$Bad'", &read);
    EXPECT_TRUE(read);
    // The volume is 32767 sectors of 512 bytes, because the last sector holds the boot copy. That
    // makes 4095 whole clusters of 4096 bytes. After the reset, $Bad covers them all and reads as
    // zeros.
    EXPECT_EQ(4095u * 4096, bad.size());   // every cluster of the volume, all zeros
    EXPECT_EQ(std::string::npos, bad.find_first_not_of('\0'));
    expectConsistent(image);
}

// An image that ntfs-3g filled through its compression option (512-byte
// clusters, 8 KiB units): text.txt compressed units only, mixed.bin
// compressed, plain and all-sparse units with runs across unit
// boundaries, tiny.txt resident, sparse.bin a sparse file.

TEST_F(NtfsVolume, RegistersAsDriverKindFour)
{
    registerNtfsDriver();
    // Detection needs one 512-byte sector, as ntfsBootSectorsNeeded(512) says.
    EXPECT_EQ(1, DriverManager::getDetectionSectorCount(kDriverNtfs, 512));
    std::string boot = readBytes(image, 0, 512);
    uint8_t type = 0;
    EXPECT_TRUE(DriverManager::readBootParameters(
        kDriverNtfs, reinterpret_cast<const uint8_t*>(boot.data()), 512, 16 << 20, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, &type));
    EXPECT_EQ(7, type);
    ImageFileSupport* support = new ImageFileSupport(image, 512);
    support->ensureOpen();
    char* error = nullptr;
    IO_Driver* driver = DriverManager::getDriver(kDriverNtfs, support, true, &error, nullptr);
    support->release(0);
    ASSERT_NE(nullptr, driver) << (error != nullptr ? error : "");
    EXPECT_EQ(kDriverNtfs, driver->getFilesystemType(nullptr));
    // Asked again through the support, the manager finds the same driver object.
    EXPECT_EQ(driver, DriverManager::findDriverForSupport(support, true, nullptr));
    // There are two releases: one for getDriver and one for findDriverForSupport, since each
    // handed back the driver.
    driver->release();
    driver->release();
    bool failed = false;
    // Without a support, createNtfsDriver returns null and sets failed.
    EXPECT_EQ(nullptr, createNtfsDriver(nullptr, &failed, nullptr));
    EXPECT_TRUE(failed);
}

TEST_F(NtfsVolume, ReplacesTheBootSectorAndItsCopy)
{
    // The last sector of the 16 MiB image is 32767, where the boot copy lives.
    uint64_t last = (16 << 20) / 512 - 1;
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        EXPECT_EQ(1024u, mount.driver->getRecordSize());
        unsigned char* sector = mount.driver->readBootSector();
        ASSERT_NE(nullptr, sector);
        // readBootSector returns a buffer equal to the driver's bootSector. The caller frees it.
        EXPECT_EQ(0, memcmp(sector, mount.driver->bootSector, 512));
        // Bytes 3..10 hold the OEM name, so changing them leaves every field the mount checks
        // intact.
        memcpy(sector + 3, "TARVELKT", 8);
        // The second argument true makes setBootSector write the copy in the last sector as well.
        EXPECT_TRUE(mount.driver->setBootSector(sector, true));
        free(sector);
    }
    EXPECT_EQ("TARVELKT", readBytes(image, 3, 8));
    EXPECT_EQ("TARVELKT", readBytes(image, last * 512 + 3, 8));

    // A support no larger than the volume has no room for a copy.
    ASSERT_EQ(0, runCommand("truncate -s " + std::to_string(last * 512) + " " + image));
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    EXPECT_EQ(0u, mount.driver->findBootSectorCopy());
}
