// HostDisksWindows.cpp -- the Windows side of the machine's disks: opening
// one by number and settling the geometry the system reports.
#include "imaging/supports/HostDisks.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>

#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/SupportBlocManager.h"
#include "windows/devices/DiskGeometryQuery.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/TransferLimits.h"
#include "windows/devices/VolumeHandleLock.h"

namespace {

// Tells whether the plain answer gives all three counts; takeGeometry subtracts one from two of
// them, so a zero count would wrap to the largest 64-bit value.
bool allNonZero(const DISK_GEOMETRY& geometry)
{
    return geometry.Cylinders.QuadPart != 0 && geometry.SectorsPerTrack != 0 &&
           geometry.TracksPerCylinder != 0;
}

// Turns counts into last indices: 1024 cylinders and 255 tracks per cylinder give lastCylinder
// 1023 and lastHead 254, while sectorsPerTrack stays a count. Callers check allNonZero first.
void takeGeometry(const DISK_GEOMETRY& geometry, Disque::T_Geometry* record)
{
    record->lastCylinder = (uint64_t)geometry.Cylinders.QuadPart - 1;
    record->sectorsPerTrack = geometry.SectorsPerTrack;
    record->lastHead = (uint64_t)geometry.TracksPerCylinder - 1;
}

// What the extended answer gives, by the way the system detected the disk.
void takeGeometryEx(const T_GeometryEx& answer, Disque::T_Geometry* record)
{
    const DISK_GEOMETRY& geometry = answer.geometry;
    const DISK_DETECTION_INFO& detection = answer.detection;
    // The Int13 branch sets no sector count, so diskSectorCount stays zero unless diskSize or
    // completeFromGeometry fills it later.
    if (detection.DetectionType == DetectInt13) {
        // The BIOS values are maxima already.
        record->lastCylinder = detection.Int13.MaxCylinders;
        record->sectorsPerTrack = detection.Int13.SectorsPerTrack;
        record->lastHead = detection.Int13.MaxHeads;
    } else if (detection.DetectionType == DetectExInt13) {
        const DISK_EX_INT13_INFO& ex = detection.ExInt13;
        // The extended counts are used only when the reported buffer size is at least 26 and all
        // three counts are nonzero. Otherwise a complete plain geometry is used instead.
        if (ex.ExBufferSize >= 26 && ex.ExCylinders != 0 && ex.ExSectorsPerTrack != 0 &&
            ex.ExHeads != 0) {
            record->lastCylinder = (uint64_t)ex.ExCylinders - 1;
            record->sectorsPerTrack = ex.ExSectorsPerTrack;
            record->lastHead = (uint64_t)ex.ExHeads - 1;
            // This is the product of the three counts, for example 63 × 1024 × 255 = 16,450,560
            // sectors. A nonzero ExSectorsPerDrive just below replaces it.
            record->diskSectorCount = (uint64_t)ex.ExSectorsPerTrack * ex.ExCylinders * ex.ExHeads;
        } else if (allNonZero(geometry)) {
            takeGeometry(geometry, record);
        }
        if (ex.ExSectorsPerDrive != 0)
            record->diskSectorCount = ex.ExSectorsPerDrive;
        // ExSectorSize is taken even when it is zero; the check below then falls back to the plain
        // answer's sector size.
        record->bytesPerSector = ex.ExSectorSize;
    } else if (allNonZero(geometry)) {
        takeGeometry(geometry, record);
        record->diskSectorCount =
            (uint64_t)geometry.TracksPerCylinder * geometry.SectorsPerTrack * geometry.Cylinders.QuadPart;
    }
    if (record->bytesPerSector == 0)
        record->bytesPerSector = (uint16_t)keptSectorSize(geometry.BytesPerSector);
    // The byte size of the disk only raises the count and is never allowed to lower it. For
    // example, 8,589,934,592 / 512 = 16,777,216 is larger than 16,450,560, so it replaces it. The
    // nonzero check keeps the division defined.
    if (answer.diskSize != 0 && record->bytesPerSector != 0 &&
        answer.diskSize / record->bytesPerSector > record->diskSectorCount)
        record->diskSectorCount = answer.diskSize / record->bytesPerSector;
}

// What the plain answer adds: only the fields still unknown.
void completeFromGeometry(const DISK_GEOMETRY& geometry, Disque::T_Geometry* record)
{
    // A zero sectorsPerTrack marks that the extended answer set no geometry; otherwise the
    // extended values are kept.
    if (allNonZero(geometry) && record->sectorsPerTrack == 0)
        takeGeometry(geometry, record);
    if (record->bytesPerSector == 0)
        record->bytesPerSector = (uint16_t)keptSectorSize(geometry.BytesPerSector);
    // Fallback when neither answer gave a count: an all-zero record gives (0+1) × (0+1) × 0 = 0,
    // so readDiskGeometry then fails.
    if (record->diskSectorCount == 0) {
        if (allNonZero(geometry))
            record->diskSectorCount =
                (uint64_t)geometry.SectorsPerTrack * geometry.Cylinders.QuadPart * geometry.TracksPerCylinder;
        else
            record->diskSectorCount =
                (record->lastCylinder + 1) * (record->lastHead + 1) * record->sectorsPerTrack;
    }
}

}  // namespace

bool readDiskGeometry(DeviceHandle device, Disque::T_Geometry* record)
{
    // Zero means "unknown" to both helpers, which fill only zero fields. The extended answer
    // therefore goes first and takes precedence.
    memset(record, 0, sizeof(*record));
    T_GeometryEx answer;
    if (queryGeometryEx(systemHandleOf(device), kGeometryExWhole, &answer))
        takeGeometryEx(answer, record);
    DISK_GEOMETRY geometry;
    if (queryGeometry(systemHandleOf(device), &geometry))
        completeFromGeometry(geometry, record);

    // The values are clamped to the ranges of a classic CHS address: heads 0–255, sectors 1–63 and
    // cylinders 0–1023.
    if (record->lastHead > 255)
        record->lastHead = 255;
    if (record->sectorsPerTrack < 1 || record->sectorsPerTrack > 63)
        record->sectorsPerTrack = 63;
    if (record->lastCylinder > 1023)
        record->lastCylinder = 1023;
    // The size of one cylinder in sectors, never zero because sectorsPerTrack is at least 1 here;
    // for example 256 × 63 = 16,128.
    uint64_t cylinder = (record->lastHead + 1) * record->sectorsPerTrack;
    // Rounds up and only ever lowers lastCylinder. For example, 100,000 sectors need 7 cylinders,
    // so lastCylinder becomes 6, while 16,777,216 sectors need 1041 cylinders and it stays 1023.
    // The zero test keeps cylinders - 1 from wrapping.
    uint64_t cylinders = (record->diskSectorCount + cylinder - 1) / cylinder;
    if (cylinders != 0 && cylinders - 1 < record->lastCylinder)
        record->lastCylinder = cylinders - 1;

    if (!isUsableSectorSize(record->bytesPerSector) || record->diskSectorCount == 0)
        return false;
    record->accessKind = 0;
    deviceAlignment(systemHandleOf(device), record->bytesPerSector);
    return true;
}

Disque* openDiskByIndex(uint8_t n)
{
    Support_Bloc::T_Identity identity = Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityDisk, n);
    // A nonzero answer from the manager's write query makes the open fail before any handle is
    // opened.
    if (SupportBlocManager::query(identity, SupportBlocManager::kWrite))
        return nullptr;
    Support_Bloc* live = SupportBlocManager::getOpened(identity);
    // An already opened support with this identity is returned rather than opened twice. If it is
    // no Disque, it is released and null is returned.
    if (live != nullptr) {
        Disque* disk = dynamic_cast<Disque*>(live);
        if (disk == nullptr)
            live->release(0);
        return disk;
    }
    if (!currentHostDeviceCalls()->isWindowsNT())
        return nullptr;   // no physical-drive paths: the BIOS reaches those disks

    char path[32];
    // This is "\\.\PHYSICALDRIVE" followed by n; the largest n, 255, fits easily in 32 bytes.
    snprintf(path, sizeof(path), "\\\\.\\PHYSICALDRIVE%u", (unsigned)n);
    bool readOnly = false;
    HANDLE handle = openVolumeForLock(path, &readOnly);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    DeviceHandle device = deviceOfHandle(handle, 0);
    Disque::T_Geometry geometry;
    // On a geometry failure the handle is closed here, because no disk object was made to own it.
    if (!readDiskGeometry(device, &geometry)) {
        currentHostDeviceCalls()->closeHandle(handle);
        return nullptr;
    }
    currentHostDeviceCalls()->flushBuffers(handle);
    Disque_Etendu* disk = new Disque_Etendu(n, 0, device, geometry);
    // readOnly comes from openVolumeForLock and is carried over onto the new disk.
    if (readOnly)
        disk->setReadOnly();
    return disk;
}
