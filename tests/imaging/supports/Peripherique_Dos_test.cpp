// Devices by path: what the kernel's answers make of a device, links and
// mounted devices refused, the lock held for the device's life, geometry
// from a boot sector, texts, header description, restore checks, and the
// device list built from the host's tables.
#include "imaging/supports/Peripherique_Dos.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <vector>

#include "host/DeviceList.h"
#include "imaging/supports/LockManager.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/Liste_Peripherique_Dos.h"
#include "imaging/supports/SupportMessages.h"
#include "support/FakeDeviceCalls.h"
#include "support/FakeSupportOptions.h"
#include "support/HostTablesGuard.h"
#include "support/TestPaths.h"

namespace {

// Turns a text from getText into a std::string and frees it. The copy is made before free, because
// the buffer is gone after that. A null text becomes "(null)", so a missing text fails the
// comparison instead of crashing.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// The host's tables pointed at files of a scratch directory: an fstab and
// a mount table of the test's own, nothing else.
class DeviceTest : public ::testing::Test
{
protected:
    // The tables are written empty before each test, so no device counts as mounted or listed. The
    // device list is cleared, so a list kept from an earlier test is not handed back.
    void SetUp() override
    {
        installFakeDiskLists();
        mountTable = tables.file("mtab");
        fstab = tables.file("fstab");
        // This path is never written; the device-list test names it in the fstab as an entry whose
        // file does not exist.
        missing = tables.file("missing");
        write(mountTable, "");
        write(fstab, "");
        clearDeviceList();
    }
    // Clears the list again so the next test does not find this test's devices in it.
    void TearDown() override { clearDeviceList(); }

    static void write(const std::string& path, const std::string& text)
    {
        writeTextFile(path, text);
    }

    // An image of count sectors, taken for a block device.
    std::string device(const std::string& name, uint64_t count)
    {
        std::string path = scratch.file(name);
        // The path is single-quoted for the shell; the return of 0 shows that truncate succeeded.
        EXPECT_EQ(runCommand("truncate -s " + std::to_string(count * 512) + " '" + path + "'"), 0);
        calls.setBlockDevice(path);
        return path;
    }

    // The kernel's size answer is in bytes, so sectors are multiplied by 512; geometry fields are
    // heads, sectors, cylinders, start.
    void answer(uint64_t count, struct hd_geometry geometry)
    {
        calls.answers.sizeBytes = count * 512;
        calls.answers.geometry = geometry;
    }

    HostTablesGuard tables;
    FakeDeviceCalls calls;
    ScratchDirectory scratch;
    std::string mountTable, fstab, missing;
};

}  // namespace

// The table's expectations: with a kernel geometry, cylinders are sectors / (heads × sectors per
// track), e.g. 720 / (2 × 18) = 20. Without one, 255 × 63 = 16065 per cylinder and 100000 sectors
// round up to 7. A nonzero start (2048) gives media 0xF8 and BIOS 0x80. Odd or very large sector
// sizes, a size not a multiple of the sector, and an empty device are refused.
TEST_F(DeviceTest, WhatTheKernelSaysOfADevice)
{
    struct hd_geometry zero = { 0, 0, 0, 0 };
    struct hd_geometry small = { 2, 18, 80, 0 };
    struct hd_geometry partition = { 255, 63, 1000, 2048 };
    const struct {
        const char* what;
        bool sectorSizeOk;
        int sectorSize;
        uint64_t bytes;
        bool geometryOk;
        struct hd_geometry geometry;
        bool accepted;
        uint64_t heads, sectorsPerTrack, firstSector, cylinders;
        uint8_t media, bios;
    } cases[] = {
        { "floppy-sized whole device", true, 512, 2880 * 512, true, small, true, 2, 18, 0, 80,
          0xF0, 0 },
        { "720 sectors", true, 512, 720 * 512, true, small, true, 2, 18, 0, 20, 0xFD, 0 },
        { "no geometry given", false, 0, 100000 * 512, true, zero, true, 255, 63, 0, 7, 0xF0, 0 },
        { "partition of a disk", true, 512, 100000 * 512, true, partition, true, 255, 63, 2048,
          7, 0xF8, 0x80 },
        { "520-byte sectors", true, 520, 100000 * 520, true, zero, false, 0, 0, 0, 0, 0, 0 },
        { "65536-byte sectors", true, 65536, 100 * 65536, true, zero, false, 0, 0, 0, 0, 0, 0 },
        { "unaligned size", true, 4096, 100 * 4096 + 512, true, zero, false, 0, 0, 0, 0, 0, 0 },
        { "empty", true, 512, 0, true, zero, false, 0, 0, 0, 0, 0, 0 },
        // Read as a raw file of its size: blank, the default.
        { "no HDIO_GETGEO", true, 512, 2880 * 512, false, small, true, 256, 63, 0, 1, 0, 0 },
    };
    // One file serves every case; only the fake answers change, since the probe reads sizes from
    // them.
    std::string path = device("sdq1", 2880);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.answers.sectorSizeOk = c.sectorSizeOk;
        calls.answers.sectorSize = c.sectorSize;
        calls.answers.sizeBytes = c.bytes;
        calls.answers.geometryOk = c.geometryOk;
        calls.answers.geometry = c.geometry;
        calls.requests.clear();
        Support_Bloc* probed = probeBlockDevice(path.c_str());
        if (!c.accepted) {
            EXPECT_EQ(probed, nullptr);
            // A refused probe must give its logical lock back.
            EXPECT_EQ(LockManager::logicalLockHandle(path.c_str()).handle, -1);   // given back
            continue;
        }
        ASSERT_NE(probed, nullptr);
        Peripherique_Dos* device = static_cast<Peripherique_Dos*>(probed);
        EXPECT_NE(LockManager::logicalLockHandle(path.c_str()).handle, -1);     // held
        EXPECT_EQ(device->getHeads(), c.heads);
        EXPECT_EQ(device->getSectorsPerTrack(), c.sectorsPerTrack);
        EXPECT_EQ(device->getFirstSector(), c.firstSector);
        EXPECT_EQ(device->getCylinders(), c.cylinders);
        // lastCylinder is cylinders − 1, e.g. 80 gives 79.
        EXPECT_EQ(device->getGeometry().lastCylinder, c.cylinders - 1);
        EXPECT_EQ(device->getMediaDescriptor(), c.media);
        EXPECT_EQ(device->getBiosDriveNumber(), c.bios);
        EXPECT_EQ(device->getChsAccess(), 0u);
        EXPECT_TRUE(device->isWritable());
        // The live device is shared; the last release flushes and unlocks.
        EXPECT_EQ(probeBlockDevice(path.c_str()), probed);
        probed->release(0);
        // Cleared after the first release, so only the last release's requests are compared: just
        // the buffer flush.
        calls.requests.clear();
        probed->release(0);
        EXPECT_EQ(calls.requests, std::vector<unsigned long>{ BLKFLSBUF });
        EXPECT_EQ(LockManager::logicalLockHandle(path.c_str()).handle, -1);
    }
}

// Checks in order: a link is refused before any lock is taken, then a mounted device is refused,
// and the same path is accepted once the mount table is empty again.
TEST_F(DeviceTest, LinksAndMountedDevicesAreRefused)
{
    std::string path = device("sdq2", 2880);
    answer(2880, { 2, 18, 80, 0 });
    calls.setLink(path);
    EXPECT_EQ(probeBlockDevice(path.c_str()), nullptr);
    EXPECT_EQ(LockManager::logicalLockHandle(path.c_str()).handle, -1);   // never locked

    // Back to a plain block device, so only the mount entry decides the next probe.
    calls.setBlockDevice(path);
    write(mountTable, path + " /mnt ext2 rw 0 0\n");
    EXPECT_EQ(probeBlockDevice(path.c_str()), nullptr);
    write(mountTable, "");
    Support_Bloc* device = probeBlockDevice(path.c_str());
    EXPECT_NE(device, nullptr);
    device->release(0);
}

namespace {

// A FAT12 boot sector as far as these tests go: it begins with 0xEB and
// says 2 heads, 9 sectors per track, media 0xF9 and drive 0x00.
bool fakeFatParameters(const uint8_t* bytes, uint64_t, uint64_t, uint16_t*, uint32_t* perTrack,
                       uint32_t* heads, uint8_t* media, uint8_t* drive, uint32_t*, uint8_t*)
{
    // Only the first byte is checked; every other argument is ignored.
    if (bytes[0] != 0xEB)
        return false;
    *perTrack = 9;
    *heads = 2;
    *media = 0xF9;
    *drive = 0x00;
    return true;
}

// Answers 1 for any argument; it fills the driver type's second slot.
int oneSector(int) { return 1; }

}  // namespace

// A boot sector's geometry wins over the kernel's, and the cylinders follow.
TEST_F(DeviceTest, GeometryFromTheBootSector)
{
    // The fake FAT12 driver is registered here and replaced by an all-null one at the end, so
    // later tests do not find it.
    DriverManager::T_DriverType fat = { nullptr, oneSector, fakeFatParameters };
    DriverManager::registerDriverType(kDriverFat12, fat);
    std::string path = device("sdq3", 1440);
    // A zero kernel geometry, so without a boot sector the defaults apply (255 heads).
    answer(1440, { 0, 0, 0, 0 });

    Support_Bloc* plain = probeBlockDevice(path.c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getHeads(), 255u);
    EXPECT_EQ(plain->getMediaDescriptor(), 0xF9);   // the floppy size's byte
    plain->release(0);

    // Octal 353 is 0xEB. conv=notrunc writes that one byte at offset 0 without shrinking the
    // 1440-sector file.
    ASSERT_EQ(runCommand("printf '\\353' | dd of='" + path + "' conv=notrunc 2>/dev/null"), 0);
    Support_Bloc* booted = probeBlockDevice(path.c_str());
    ASSERT_NE(booted, nullptr);
    Peripherique_Dos* device = static_cast<Peripherique_Dos*>(booted);
    EXPECT_EQ(device->getHeads(), 2u);
    EXPECT_EQ(device->getSectorsPerTrack(), 9u);
    // 1440 / (2 heads × 9 sectors) = 80 cylinders; lastHead is heads − 1 = 1.
    EXPECT_EQ(device->getCylinders(), 80u);
    EXPECT_EQ(device->getGeometry().lastHead, 1u);
    EXPECT_EQ(device->getGeometry().lastCylinder, 79u);
    EXPECT_EQ(device->getMediaDescriptor(), 0xF9);
    EXPECT_EQ(device->getBiosDriveNumber(), 0);
    booted->release(0);

    DriverManager::T_DriverType none = { nullptr, nullptr, nullptr };
    DriverManager::registerDriverType(kDriverFat12, none);
}

TEST_F(DeviceTest, TextsHeaderAndRestoreChecks)
{
    std::string path = device("sdq4", 2880);
    answer(2880, { 2, 18, 80, 0 });
    Support_Bloc* probed = probeBlockDevice(path.c_str());
    ASSERT_NE(probed, nullptr);
    Peripherique_Dos* device = static_cast<Peripherique_Dos*>(probed);

    EXPECT_EQ(take(device->getText(0)), "Device sdq4");
    // Columns are padded to fixed widths.
    EXPECT_EQ(take(device->getText(1)), " sdq4                 | 1440.00 kB | ");
    EXPECT_EQ(take(device->getText(4)), "    | device                 | sdq4    ");
    EXPECT_EQ(take(device->getText(6)), "Device: sdq4                ");
    EXPECT_EQ(take(device->getText(14)), "Options file for sdq4 device (1440.00 kB).\n");
    EXPECT_EQ(take(device->getText(7)), "Part to save");
    EXPECT_EQ(take(device->getText(16)).rfind("This window requests what to save on element:", 0), 0u);

    EnTete::T_Header header = {};
    // The return value equals the support type written into the header.
    EXPECT_EQ(device->fillHeaderDescription(&header), 3);
    EXPECT_EQ(header.supportType, 3);
    EXPECT_EQ(header.diskNumber, '/');
    // The first 38 bytes of the disk description are copied from the device's geometry; the fields
    // checked next must be zero.
    EXPECT_EQ(memcmp(&header.diskDescription, &device->getGeometry(), 38), 0);
    EXPECT_EQ(header.diskDescription.accessKind, 0);
    EXPECT_EQ(header.diskDescription.reserved1, 0);
    EXPECT_EQ(header.diskDescription.reserved2, 0);
    EXPECT_EQ(header.partitionDescription.firstSector, 0u);
    EXPECT_EQ(header.partitionDescription.sectorCount, 2880u);
    // Matches while the partition description agrees; moving its first sector to 63 breaks the
    // match.
    EXPECT_TRUE(device->hasSavedDescription(&header));
    header.partitionDescription.firstSector = 63;
    EXPECT_FALSE(device->hasSavedDescription(&header));

    // Support types 3 and 6 are accepted and others refused. A 4096-byte sector size is refused on
    // its own. The header is changed in place, so each case sees the previous case's other field.
    static const struct { int supportType; uint16_t sectorSize; int refusal; } cases[] = {
        { 3, 512, -1 }, { 6, 512, -1 }, { 2, 512, msgSupportNotSameType },
        { 0, 512, msgSupportNotSameType }, { 3, 4096, msgRestoreSectorSize },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.supportType);
        header.supportType = (uint8_t)c.supportType;
        header.diskDescription.bytesPerSector = c.sectorSize;
        // A refusal of −1 means no message, i.e. a null result.
        const char* expected = c.refusal < 0 ? nullptr : messageText((SupportMessage)c.refusal);
        EXPECT_EQ(device->restoreRefusal(&header), expected);
    }

    FakeSupportOptions options;
    device->addMountName(2);
    device->applyOptions();
    // The mount string and the device call come from applyOptions, not from addMountName alone.
    EXPECT_EQ(options.mounts, std::vector<std::string>{ "+2 1 0 0 0 " + path });
    EXPECT_EQ(options.setDeviceCalls, std::vector<std::string>{ path });
    probed->release(0);
}

// The children are the devices of the host's list that can be locked: a
// mounted one is left out.
TEST_F(DeviceTest, DeviceListChildren)
{
    // sdr2 is both in the fstab and mounted. The fourth fstab entry names a file that was never
    // created. Only sdr1 and sdr3 should come back, in fstab order.
    std::string free1 = device("sdr1", 2880);
    std::string mounted = device("sdr2", 2880);
    std::string free2 = device("sdr3", 2880);
    answer(2880, { 2, 18, 80, 0 });
    write(fstab, free1 + " /a ext2 rw 0 0\n" + mounted + " /b ext2 rw 0 0\n" + free2 +
                     " /c ext2 rw 0 0\n" + missing + " /d ext2 rw 0 0\n");
    write(mountTable, mounted + " /b ext2 rw 0 0\n");

    Liste_Peripherique_Dos* list = Liste_Peripherique_Dos::getDeviceList();
    // Each getDeviceList call returns the same list and adds a reference; the extra one is
    // released at once.
    EXPECT_EQ(Liste_Peripherique_Dos::getDeviceList(), list);
    list->release(0);
    EXPECT_EQ(list->getIdentity().kind, 8u);
    EXPECT_EQ(take(list->getText(1)), "Linux devices");
    EXPECT_EQ(take(list->getText(9)), " Device               | Size (MB)  | Name");

    // A null flag pointer: every lockable device is listed.
    Support_Bloc::T_SupportList children = list->listChildren(nullptr);
    ASSERT_EQ(children.getSize(), 2u);
    EXPECT_STREQ(children[0]->getNames()[0], free1.c_str());
    EXPECT_STREQ(children[1]->getNames()[0], free2.c_str());
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->release(0);

    // With the options naming a device, that one alone.
    FakeSupportOptions options;
    // With the options naming free2, only that one is listed and the flag is set.
    options.device = free2;
    bool selected = false;
    children = list->listChildren(&selected);
    EXPECT_TRUE(selected);
    ASSERT_EQ(children.getSize(), 1u);
    EXPECT_STREQ(children[0]->getNames()[0], free2.c_str());
    children[0]->release(0);

    // Asked with an error pointer the list refuses itself.
    EnTete::T_Header header = {};
    header.supportType = 3;
    const char* error = nullptr;
    // The list itself takes no restore: no streams, and a type-mismatch message.
    EXPECT_EQ(list->buildRestoreStreams(&header, nullptr, nullptr, &error).getSize(), 0u);
    EXPECT_EQ(error, messageText(msgSupportNotSameType));
    // Releases the last reference held by this test.
    list->release(0);
}

TEST_F(DeviceTest, TheDeviceTheOptionsName)
{
    std::string path = device("sdr4", 2880);
    answer(2880, { 2, 18, 80, 0 });
    FakeSupportOptions options;

    Support_Bloc::T_SupportList result;
    bool selected = false;
    // Options that name no device give no result and leave the flag false.
    enumerateDevices(result, &selected);
    EXPECT_FALSE(selected);
    EXPECT_EQ(result.getSize(), 0u);

    options.device = path;
    enumerateDevices(result, &selected);
    EXPECT_TRUE(selected);
    ASSERT_EQ(result.getSize(), 1u);
    EXPECT_EQ(result[0]->getIdentity().kind, 3u);
    result[0]->release(0);

    // Without the flag, the device list stands for every device.
    Support_Bloc::T_SupportList all;
    // The options still name the device, yet without a flag pointer the single result is the
    // device list (kind 8).
    enumerateDevices(all, nullptr);
    ASSERT_EQ(all.getSize(), 1u);
    EXPECT_EQ(all[0]->getIdentity().kind, 8u);
    all[0]->release(0);
}

namespace {

// Writes each stream as type/s-or-d/sector count, where s means same description. It deletes every
// stream, so the caller must not use the list afterwards.
std::string describeStreams(Support_Bloc::T_FluxList streams)
{
    std::string text;
    for (size_t i = 0; i < streams.getSize(); ++i) {
        Flux_Bloc* s = streams[i];
        text += std::to_string(s->getFilesystemType()) + "/" + (s->isSameDescription() ? "s" : "d") +
                "/" + std::to_string(s->getSectorCount()) + " ";
        delete s;
    }
    return text;
}

}  // namespace

// A device is open from its probe: it saves whole, and takes back a
// backup of itself; one of another description only with -force.
TEST_F(DeviceTest, StreamsOfADevice)
{
    // Registers the stream creators that buildSaveStreams needs.
    registerFluxBlocComplet();
    registerFluxPremiersSecteurs();
    registerFluxTablePartitions();
    std::string path = device("sdr5", 2880);
    answer(2880, { 2, 18, 80, 0 });
    Support_Bloc* device = probeBlockDevice(path.c_str());
    ASSERT_NE(device, nullptr);
    // With no filesystem found the boot sector is the first sector.
    EXPECT_EQ(describeStreams(device->buildSaveStreams(nullptr)), "0/s/2880 9/s/1 ");

    EnTete::T_Header header = {};
    device->fillHeaderDescription(&header);
    // Starts non-null, so the check below shows the call wrote null on success.
    const char* error = "unset";
    EXPECT_EQ(describeStreams(device->buildRestoreStreams(&header, nullptr, nullptr, &error)),
              "0/s/2880 ");
    EXPECT_EQ(error, nullptr);

    // A head count that no longer matches is refused with the other-geometry message. With force
    // it is accepted, and the stream is marked d for a different description.
    header.diskDescription.lastHead = 0;
    EXPECT_EQ(describeStreams(device->buildRestoreStreams(&header, nullptr, nullptr, &error)), "");
    EXPECT_EQ(error, messageText(msgSupportOtherGeometry));
    FakeSupportOptions options;
    options.force = true;
    EXPECT_EQ(describeStreams(device->buildRestoreStreams(&header, nullptr, nullptr, &error)),
              "0/d/2880 ");
    device->release(0);
}
