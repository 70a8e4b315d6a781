// Hard disks of the machine: the device answers that open or refuse a disk.
#include "imaging/supports/HostDisks.h"

#include <cstring>
#include <gtest/gtest.h>
#include <linux/hdreg.h>

#include "support/FakeDeviceCalls.h"

namespace {

// Each case writes the answers of the fake device requests into calls before readDiskGeometry asks
// for them.
class DiskTest : public ::testing::Test
{
protected:
    void SetUp() override { installFakeDiskLists(); }

    FakeDeviceCalls calls;
};

}  // namespace

TEST_F(DiskTest, DeviceAnswersThatOpenOrRefuseADisk)
{
    struct hd_geometry zero = { 0, 0, 0, 0 };
    struct hd_geometry ide = { 16, 63, 16383, 0 };
    // Unlike the other geometries, this one starts at 2048, and the case that uses it is refused.
    struct hd_geometry partition = { 255, 63, 1000, 2048 };
    static const uint64_t kMillion = 1000000;
    const struct {
        const char* what;
        bool sectorSizeOk;
        int sectorSize;
        bool size64Ok;
        uint64_t bytes;
        bool sizeOk;
        unsigned long units;
        bool geometryOk;
        struct hd_geometry geometry;
        bool accepted;
        uint16_t bytesPerSector;
        uint64_t count, lastHead, sectorsPerTrack, lastCylinder;
    } cases[] = {
        { "no sector size: 512", false, 0, true, kMillion * 512, true, 0, true, zero,
          true, 512, kMillion, 255, 63, 62 },
        { "520-byte sectors", true, 520, true, kMillion * 520, true, 0, true, zero,
          false, 0, 0, 0, 0, 0 },
        { "65536-byte sectors", true, 65536, true, kMillion * 65536, true, 0, true, zero,
          false, 0, 0, 0, 0, 0 },
        { "4096-byte sectors", true, 4096, true, kMillion * 4096, true, 0, true, ide,
          true, 4096, kMillion, 15, 63, 992 },
        { "size in 512-byte units", true, 512, false, 0, true, 2 * kMillion, true, ide,
          true, 512, 2 * kMillion, 15, 63, 1023 },
        { "no size", true, 512, false, 0, false, 0, true, zero, false, 0, 0, 0, 0, 0 },
        { "size of 0", true, 512, true, 0, true, 0, true, zero, false, 0, 0, 0, 0, 0 },
        { "unaligned size", true, 4096, true, kMillion * 4096 + 512, true, 0, true, zero,
          false, 0, 0, 0, 0, 0 },
        { "a partition", true, 512, true, kMillion * 512, true, 0, true, partition,
          false, 0, 0, 0, 0, 0 },
        // Read as a raw disk image of its size: blank, the default.
        { "no geometry", true, 512, true, kMillion * 512, true, 0, false, zero,
          true, 512, kMillion, 255, 63, 62 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.answers.sectorSizeOk = c.sectorSizeOk;
        calls.answers.sectorSize = c.sectorSize;
        calls.answers.size64Ok = c.size64Ok;
        calls.answers.sizeBytes = c.bytes;
        calls.answers.sizeOk = c.sizeOk;
        calls.answers.sizeUnits = c.units;
        calls.answers.geometryOk = c.geometryOk;
        calls.answers.geometry = c.geometry;
        Disque::T_Geometry geometry;
        // Filling with 0xCC makes any field left unwritten differ from its expected value,
        // including the reserved fields, which must end as zero.
        memset(&geometry, 0xCC, sizeof(geometry));
        // Refused cases: sectors of 520 or 65536 bytes, no size, a size of 0, and 4096-byte
        // sectors with a byte count that is not a multiple of 4096.
        ASSERT_EQ(readDiskGeometry(noDeviceHandle(), &geometry), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(geometry.bytesPerSector, c.bytesPerSector);
        // When the 64-bit size request fails, the count comes from the size in 512-byte units,
        // here 2,000,000 sectors.
        EXPECT_EQ(geometry.diskSectorCount, c.count);
        EXPECT_EQ(geometry.lastHead, c.lastHead);
        // With a zero geometry, or none at all, the expected layout is last head 255 with 63
        // sectors per track.
        EXPECT_EQ(geometry.sectorsPerTrack, c.sectorsPerTrack);
        // With 1,000,000 sectors and 16 heads of 63 sectors, the last cylinder is 992, which is
        // 1,000,000 / 1008 rounded down; with 2,000,000 it stays at 1023 rather than 1984.
        EXPECT_EQ(geometry.lastCylinder, c.lastCylinder);
        EXPECT_EQ(geometry.accessKind, 0);
        EXPECT_EQ(geometry.reserved1, 0);
        EXPECT_EQ(geometry.reserved2, 0);
    }
}
