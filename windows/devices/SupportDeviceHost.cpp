// SupportDeviceHost.cpp -- the Windows side of the disk and device
// supports: the system told of a new partition layout on release, the
// geometry candidates the system reports, the volumes of a disk's
// partitions locked while it is open, and drive letters as the names of
// partitions.
#include "host/SupportDeviceHost.h"

#include <cerrno>
#include <windows.h>
#include <winioctl.h>

#include "imaging/supports/PartitionHostName.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/devices/DiskGeometryQuery.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/SystemVersions.h"

// The lock of a letter is given back as it is: the system keeps no copy of
// its own to drop.
bool flushDeviceBeforeUnlock(DeviceHandle /*device*/)
{
    return true;
}

bool closeDiskDevice(DeviceHandle* device, bool* written)
{
    if (!isDeviceHandleValid(*device) || !currentHostDeviceCalls()->isWindowsNT())
        return true;
    HostDeviceCalls* calls = currentHostDeviceCalls();
    bool flushed = calls->flushBuffers(systemHandleOf(*device));
    if (*written && isWindowsXpOrLater()) {
        calls->control(systemHandleOf(*device), IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0, nullptr);
        *written = false;
    }
    if (!calls->closeHandle(systemHandleOf(*device)))
        flushed = false;
    *device = deviceOfHandle(INVALID_HANDLE_VALUE, device->drive);
    if (!flushed)
        errno = EIO;
    return flushed;
}

namespace {

bool inBounds(uint64_t sectors, uint64_t heads)
{
    return sectors >= 1 && sectors <= 63 && heads >= 1 && heads <= 256;
}

}  // namespace

size_t reportedDiskGeometries(DeviceHandle device, T_ReportedGeometry geometries[kMostReportedGeometries])
{
    if (!isDeviceHandleValid(device) || !currentHostDeviceCalls()->isWindowsNT())
        return 0;
    // At most one candidate from the extended answer, by the way the
    // system detected the disk: the BIOS's own (origin 1) or another.
    T_ReportedGeometry detected = { 0, 0, 0 };
    T_GeometryEx answer;
    if (queryGeometryEx(systemHandleOf(device), kGeometryExListed, &answer)) {
        const DISK_DETECTION_INFO& detection = answer.detection;
        if (detection.DetectionType == DetectInt13) {
            const DISK_INT13_INFO& bios = detection.Int13;
            if (bios.SectorsPerTrack >= 1 && bios.SectorsPerTrack <= 63 && bios.MaxHeads <= 255)
                detected = { 1, bios.SectorsPerTrack, bios.MaxHeads + 1 };
        } else if (detection.DetectionType == DetectExInt13) {
            const DISK_EX_INT13_INFO& ex = detection.ExInt13;
            if (ex.ExBufferSize >= 26 && inBounds(ex.ExSectorsPerTrack, ex.ExHeads))
                detected = { 2, (int)ex.ExSectorsPerTrack, (int)ex.ExHeads };
        } else if (inBounds(answer.geometry.SectorsPerTrack, answer.geometry.TracksPerCylinder)) {
            detected = { 2, (int)answer.geometry.SectorsPerTrack, (int)answer.geometry.TracksPerCylinder };
        }
    }
    size_t count = 0;
    if (detected.origin == 1)
        geometries[count++] = detected;
    DISK_GEOMETRY geometry;
    if (queryGeometry(systemHandleOf(device), &geometry) && inBounds(geometry.SectorsPerTrack, geometry.TracksPerCylinder))
        geometries[count++] = T_ReportedGeometry{ detected.origin == 1 ? 2 : 1, (int)geometry.SectorsPerTrack,
                                                  (int)geometry.TracksPerCylinder };
    if (detected.origin == 2)
        geometries[count++] = detected;
    return count;
}

// Every name of the disk is a volume to lock. Before XP a volume of a
// disk opened whole cannot be locked beside it.
const char* diskVolumeLockStart(size_t* start)
{
    *start = 0;
    if (!isWindowsXpOrLater())
        return messageText(msgDeviceCannotLock);
    return nullptr;
}

// Before XP the volume of an extended partition cannot be opened at all.
const char* partitionOpenRefusal(bool extended)
{
    if (extended && !isWindowsXpOrLater())
        return messageText(msgExtendedUnreachable);
    return nullptr;
}

// The one drive letter among the partition's names; an extended partition
// has none.
const char* partitionHostName(const StringArray& names, const BasicArray<bool, bool const>& own, bool extended)
{
    if (extended)
        return nullptr;
    const char* letterName = nullptr;
    for (size_t i = 0; i < names.getSize(); ++i) {
        if (!own[i])
            return nullptr;
        if (names[i][0] != '\0' && names[i][1] == ':') {
            if (letterName != nullptr)
                return nullptr;   // two letters: neither is the partition's own
            letterName = names[i];
        }
    }
    return letterName;
}
