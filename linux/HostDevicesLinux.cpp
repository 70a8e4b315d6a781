// HostDevicesLinux.cpp -- the Linux side of a block device named by a path:
// the node check, the lock and the geometry the kernel reports.
#include "imaging/supports/HostDevices.h"

#include <cstdlib>
#include <cstring>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/stat.h>

#include "foundation/Allocation.h"
#include "host/FloppyMedia.h"
#include "imaging/supports/LockManager.h"
#include "imaging/supports/Peripherique_Dos.h"
#include "imaging/supports/SupportBlocManager.h"
#include "linux/DeviceDescriptor.h"
#include "linux/HostDeviceCalls.h"

namespace {

const int kSmallestSector = 512;
const int kLargestSector = 32768;

// The devices that probeBlockDevice makes ask for this transfer mode.
const int kDeviceTransferMode = 2;

// Reads what the kernel says of the device locked on fd; false when it
// cannot be used.
bool readDeviceGeometry(int fd, uint16_t* sectorSize, uint64_t* firstSector,
                        Peripherique_Dos::T_DeviceGeometry* record)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    int size = 0;
    if (calls->control(fd, BLKSSZGET, &size) != 0)
        size = kSmallestSector;
    else if (size < kSmallestSector || size > kLargestSector || size % kSmallestSector != 0)
        return false;
    uint64_t bytes = 0;
    if (calls->control(fd, BLKGETSIZE64, &bytes) != 0) {
        unsigned long units = 0;
        bytes = calls->control(fd, BLKGETSIZE, &units) == 0 ? (uint64_t)units * 512 : 0;
    }
    if (bytes % (uint64_t)size != 0 || bytes / (uint64_t)size == 0)
        return false;
    struct hd_geometry reported;
    memset(&reported, 0, sizeof(reported));
    if (calls->control(fd, HDIO_GETGEO, &reported) != 0) {
        // A device that reads but gives no geometry: as a raw file of its
        // size would be.
        T_RawImage image;
        geometryFromContent(deviceOfDescriptor(fd), bytes, &image);
        *sectorSize = (uint16_t)size;
        *firstSector = image.hiddenSectors;
        record->sectorCount = bytes / (uint64_t)size;
        record->heads = image.heads;
        record->sectorsPerTrack = image.sectorsPerTrack;
        record->mediaDescriptor = image.mediaDescriptor;
        record->biosDriveNumber = image.biosDriveNumber;
        return true;
    }

    *sectorSize = (uint16_t)size;
    *firstSector = reported.start;
    record->sectorCount = bytes / (uint64_t)size;
    record->heads = reported.heads != 0 ? reported.heads : 255;
    record->sectorsPerTrack = reported.sectors >= 1 && reported.sectors <= 63 ? reported.sectors
                                                                              : 63;
    if (reported.start != 0) {
        // A partition of a hard disk.
        record->mediaDescriptor = 0xF8;
        record->biosDriveNumber = 0x80;
    } else {
        record->mediaDescriptor = mediaDescriptorFromSectorCount(record->sectorCount, 0xF0);
        record->biosDriveNumber = 0;
    }
    return true;
}

}  // namespace

Support_Bloc* probeBlockDevice(const char* path, const char** refusal)
{
    if (refusal != nullptr)
        *refusal = nullptr;
    if (path == nullptr || SupportBlocManager::isPathInUse(path))
        return nullptr;
    Support_Bloc* live = SupportBlocManager::getOpened(
        Support_Bloc::T_Identity::ofText(Support_Bloc::kIdentityDevice, path));
    if (live != nullptr) {
        if (dynamic_cast<Peripherique_Dos*>(live) != nullptr)
            return live;
        live->release(0);
    }

    // The node itself must be a block device: a link is not followed.
    struct stat64 status;
    if (!currentHostDeviceCalls()->linkStatus(path, &status) || !S_ISBLK(status.st_mode))
        return nullptr;
    DeviceHandle device = noDeviceHandle();
    bool flag = false;
    bool readOnly = false;
    const char* lockRefusal = LockManager::lockDevice(path, &device, &flag, &readOnly);
    if (lockRefusal != nullptr) {
        if (refusal != nullptr)
            *refusal = lockRefusal;
        return nullptr;
    }

    uint16_t sectorSize = 0;
    uint64_t firstSector = 0;
    Peripherique_Dos::T_DeviceGeometry record;
    if (!isDeviceHandleValid(device) || !readDeviceGeometry(descriptorOf(device), &sectorSize, &firstSector, &record)) {
        LockManager::unlockDeviceByFd(device);
        return nullptr;
    }
    Peripherique_Dos* opened =
        new Peripherique_Dos(path, device, kDeviceTransferMode, sectorSize, firstSector, record);
    if (readOnly)
        opened->setReadOnly();
    return opened;
}

void geometryFromContent(DeviceHandle fd, uint64_t bytes, T_RawImage* image)
{
    size_t examined = rawImageExaminedSectors(bytes) * 512;
    uint8_t* first = (uint8_t*)allocMemory(examined);
    if (!currentHostDeviceCalls()->readAt(descriptorOf(fd), 0, first, examined))
        memset(first, 0, examined);
    examineRawImage(first, examined, bytes, image);
    free(first);
}
