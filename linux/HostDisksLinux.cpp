// HostDisksLinux.cpp -- the Linux side of the machine's disks: opening one
// by number and reading the geometry the kernel reports.
#include "imaging/supports/HostDisks.h"

#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <unistd.h>

#include "host/DiskLists.h"
#include "imaging/supports/LockManager.h"
#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/SupportBlocManager.h"
#include "linux/DeviceDescriptor.h"
#include "linux/HostDeviceCalls.h"

namespace {

const int kSmallestSector = 512;
const int kLargestSector = 32768;

}  // namespace

bool readDiskGeometry(DeviceHandle device, Disque::T_Geometry* geometry)
{
    int descriptor = descriptorOf(device);
    HostDeviceCalls* calls = currentHostDeviceCalls();

    int sectorSize = 0;
    // If BLKSSZGET fails the size falls back to 512. A reported size outside 512..32768, or not a
    // multiple of 512, refuses the disk.
    if (calls->control(descriptor, BLKSSZGET, &sectorSize) != 0)
        sectorSize = kSmallestSector;
    else if (sectorSize < kSmallestSector || sectorSize > kLargestSector ||
             sectorSize % kSmallestSector != 0)
        return false;

    uint64_t bytes = 0;
    // BLKGETSIZE64 gives bytes directly. If it fails, BLKGETSIZE gives 512-byte units, so 1000
    // units make 512000 bytes. If both fail, bytes stays 0 and the disk is refused below.
    if (calls->control(descriptor, BLKGETSIZE64, &bytes) != 0) {
        unsigned long units = 0;
        bytes = calls->control(descriptor, BLKGETSIZE, &units) == 0 ? (uint64_t)units * 512 : 0;
    }
    // The size must be whole sectors: 512000 bytes with 4096-byte sectors gives 125 sectors, while
    // 513000 bytes would be refused.
    if (bytes == 0 || bytes % (uint64_t)sectorSize != 0)
        return false;
    uint64_t count = bytes / (uint64_t)sectorSize;

    // A device that does not start at sector 0 is a partition. One that
    // gives no geometry is read as a raw disk image of its size would be.
    struct hd_geometry reported;
    memset(&reported, 0, sizeof(reported));
    if (calls->control(descriptor, HDIO_GETGEO, &reported) != 0) {
        T_RawImage image;
        geometryFromContent(device, bytes, &image);
        // The structure is cleared again so that only heads and sectors come from the content;
        // start and cylinders stay 0, and cylinders is then defaulted below.
        memset(&reported, 0, sizeof(reported));
        reported.heads = (unsigned char)image.heads;
        reported.sectors = (unsigned char)image.sectorsPerTrack;
    } else if (reported.start != 0) {
        // Only a device starting at sector 0 is opened as a whole disk.
        return false;
    }

    memset(geometry, 0, sizeof(*geometry));
    // A head count of 0 is taken as 256, so the last head is 255. Sectors outside 1..63 become 63,
    // and a cylinder count outside 1..1024 gives a last cylinder of 1023.
    geometry->lastHead = reported.heads != 0 ? (uint64_t)reported.heads - 1 : 255;
    geometry->sectorsPerTrack =
        reported.sectors >= 1 && reported.sectors <= 63 ? reported.sectors : 63;
    geometry->lastCylinder =
        reported.cylinders >= 1 && reported.cylinders <= 1024 ? reported.cylinders - 1u : 1023;
    uint64_t cylinder = (geometry->lastHead + 1) * geometry->sectorsPerTrack;
    // The last cylinder is lowered to fit the real size. For example, 255 heads times 63 sectors
    // is 16065 sectors per cylinder; 1000000 sectors round up to 63 cylinders, so the last
    // cylinder is 62 instead of 1023.
    uint64_t lastCylinder = (count + cylinder - 1) / cylinder - 1;
    if (lastCylinder < geometry->lastCylinder)
        geometry->lastCylinder = lastCylinder;
    geometry->diskSectorCount = count;
    geometry->bytesPerSector = (uint16_t)sectorSize;
    geometry->accessKind = 0;
    return true;
}

Disque* openDiskByIndex(uint8_t n)
{
    Support_Bloc::T_Identity identity =
        Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityDisk, n);
    // When the manager's write query on this disk's identity is true, nothing is opened.
    if (SupportBlocManager::query(identity, SupportBlocManager::kWrite))
        return nullptr;
    Support_Bloc* live = SupportBlocManager::getOpened(identity);
    if (live != nullptr) {
        // An open support of another class is released and null is returned; an open Disque is
        // reused as it is.
        Disque* disk = dynamic_cast<Disque*>(live);
        if (disk == nullptr)
            live->release(0);
        return disk;
    }

    const char* path = diskDeviceName(n);
    if (path == nullptr)
        return nullptr;
    HostDeviceCalls* calls = currentHostDeviceCalls();
    bool readOnly = false;
    // A read-write open is tried first. If it fails, a read-only open is tried and the disk is
    // marked read-only.
    int fd = calls->openDevice(path, O_RDWR);
    if (fd < 0) {
        fd = calls->openDevice(path, O_RDONLY);
        readOnly = true;
    }
    if (fd < 0)
        return nullptr;
    DeviceHandle device = deviceOfDescriptor(fd);
    // The lock is taken before the geometry is read. Each later failure closes fd, and once the
    // lock is held it is released too, so nothing stays held.
    if (LockManager::takePhysicalLock(device, readOnly) != nullptr) {
        ::close(fd);
        return nullptr;
    }
    Disque::T_Geometry geometry;
    if (!readDiskGeometry(device, &geometry)) {
        LockManager::releasePhysicalLock(device);
        ::close(fd);
        return nullptr;
    }
    // The Disque_Etendu takes over the descriptor; its destructor flushes it, releases the
    // physical lock and closes it.
    Disque_Etendu* disk = new Disque_Etendu(n, 0, device, geometry);
    if (readOnly)
        disk->setReadOnly();
    return disk;
}
