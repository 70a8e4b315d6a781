// Disque_EtenduWindows.cpp -- the Windows side of the disk reached by
// sector number: the volumes of its partitions locked while it is open,
// the system told of a new partition layout on release, and the geometry
// candidates the system reports.
#include "imaging/supports/Disque_Etendu.h"

#include <windows.h>
#include <winioctl.h>

#include "windows/devices/DeviceMessages.h"
#include "windows/devices/DiskGeometryQuery.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemVersions.h"

Disque_Etendu::~Disque_Etendu()
{
    releaseOrClose();
    if (isDeviceHandleValid(fd) && currentHostDeviceCalls()->isWindowsNT()) {
        HostDeviceCalls* calls = currentHostDeviceCalls();
        calls->flushBuffers(fd.handle);
        if (written && isWindowsXpOrLater()) {
            calls->control(fd.handle, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0, nullptr);
            written = false;
        }
        calls->closeHandle(fd.handle);
        fd.handle = INVALID_HANDLE_VALUE;
    }
}

namespace {

bool inBounds(uint64_t sectors, uint64_t heads)
{
    return sectors >= 1 && sectors <= 63 && heads >= 1 && heads <= 256;
}

}  // namespace

Support_Bloc::T_GeometryList Disque_Etendu::listGeometries()
{
    T_GeometryList list = Disque::listGeometries();
    if (!isDeviceHandleValid(fd) || !currentHostDeviceCalls()->isWindowsNT())
        return list;
    // At most one candidate from the extended answer, by the way the
    // system detected the disk: the BIOS's own (origin 1) or another.
    T_HeadsSectorsNumber detected = { 0, 0, 0 };
    T_GeometryEx answer;
    if (queryGeometryEx(fd.handle, kGeometryExListed, &answer)) {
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
    if (detected.origin == 1)
        list.add(detected);
    DISK_GEOMETRY geometry;
    if (queryGeometry(fd.handle, &geometry) && inBounds(geometry.SectorsPerTrack, geometry.TracksPerCylinder)) {
        T_HeadsSectorsNumber reported = { detected.origin == 1 ? 2 : 1, (int)geometry.SectorsPerTrack,
                                          (int)geometry.TracksPerCylinder };
        list.add(reported);
    }
    if (detected.origin == 2)
        list.add(detected);
    return list;
}

const char* Disque_Etendu::open()
{
    const char* refusal = Disque::open();
    if (refusal != nullptr || !isDeviceHandleValid(fd))
        return refusal;
    // Before XP a volume of a disk opened whole cannot be locked beside it.
    if (!isWindowsXpOrLater())
        return messageText(msgDeviceCannotLock);
    return lockHostDevices(0);
}

void Disque_Etendu::close()
{
    if (isDeviceHandleValid(fd) && isWindowsXpOrLater())
        unlockHostDevices(0);
    Disque::close();
}
