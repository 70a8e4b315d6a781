// DiskGeometryQuery.h -- the disk's own description as the system gives it:
// the extended geometry answer, checked before any of its parts is read,
// and the plain geometry.
#ifndef TARVELKIT_WINDOWS_DEVICES_DISK_GEOMETRY_QUERY_H
#define TARVELKIT_WINDOWS_DEVICES_DISK_GEOMETRY_QUERY_H

#include <windows.h>
#include <winioctl.h>

#include <cstdint>

// The buffer sizes asked for the extended answer: room for the whole
// detection record, for the candidates of the geometry list, and for the
// geometry and disk size alone.
const DWORD kGeometryExWhole = 632;
const DWORD kGeometryExListed = 248;
const DWORD kGeometryExShort = 40;

// What the extended answer holds. detection is zeroed (type DetectNone)
// when the answer carries none whole.
struct T_GeometryEx
{
    DISK_GEOMETRY geometry;
    uint64_t diskSize;
    DISK_DETECTION_INFO detection;
};

// Sends the extended query into a buffer of bufferSize bytes. True only
// when the call succeeded and the answer passed its length checks: more
// than 40 bytes, the partition record's stated size within them and the
// detection record's after it.
bool queryGeometryEx(HANDLE device, DWORD bufferSize, T_GeometryEx* answer);

// The plain query (24 bytes); false when it fails or gives less.
bool queryGeometry(HANDLE device, DISK_GEOMETRY* geometry);

// The sector size kept for a size the system gives: above 32768 it is
// kept as 32769, which every later check refuses.
inline uint32_t keptSectorSize(uint32_t bytes) { return bytes > 32768 ? 32769 : bytes; }

// 512 to 32768 and a multiple of 512.
inline bool isUsableSectorSize(uint32_t bytes)
{
    return bytes >= 512 && bytes <= 32768 && bytes % 512 == 0;
}

#endif
