// DiskGeometryQuery.cpp -- the two geometry queries of a disk.
#include "windows/devices/DiskGeometryQuery.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "windows/devices/HostDeviceCalls.h"

// Sends the two disk geometry queries through the installed host device calls and copies out only
// what the answer's stated lengths bear out. In the extended answer's buffer, the geometry sits at
// byte 0, the disk size at 24 and the partition record at 32; the detection record follows it, and
// each record opens with its 4-byte size.
static_assert(sizeof(DISK_GEOMETRY) == 24, "the plain geometry answer is 24 bytes");
static_assert(offsetof(DISK_GEOMETRY_EX, Data) == 32, "the extended answer's records start at byte 32");

bool queryGeometryEx(HANDLE device, DWORD bufferSize, T_GeometryEx* answer)
{
    // Zeroing first leaves detection as type DetectNone when the answer is refused or its record
    // is shorter than the structure.
    memset(answer, 0, sizeof(*answer));
    uint8_t* buffer = (uint8_t*)allocMemory(bufferSize);
    memset(buffer, 0, bufferSize);
    DWORD returned = 0;
    bool usable = currentHostDeviceCalls()->control(device, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr,
                                                    0, buffer, bufferSize, &returned) &&
                  returned > 40;
    if (usable) {
        // Sizes read as the system wrote them, checked before they are
        // trusted: a short or inconsistent answer is not used at all.
        uint32_t partitionSize = 0;
        memcpy(&partitionSize, buffer + 32, 4);
        // With returned 100 and partitionSize 24, detection starts at 56; 64 < 100 passes, and its
        // stated size must then be at most 44.
        uint64_t detectionAt = 32 + (uint64_t)partitionSize;
        usable = (uint64_t)partitionSize + 40 < returned;
        uint32_t detectionSize = 0;
        if (usable) {
            memcpy(&detectionSize, buffer + detectionAt, 4);
            usable = detectionAt + detectionSize <= returned;
        }
        if (usable) {
            memcpy(&answer->geometry, buffer, sizeof(DISK_GEOMETRY));
            memcpy(&answer->diskSize, buffer + 24, 8);
            // The cap keeps a longer stated record from overrunning answer->detection.
            size_t copied = detectionSize < sizeof(DISK_DETECTION_INFO) ? detectionSize
                                                                         : sizeof(DISK_DETECTION_INFO);
            memcpy(&answer->detection, buffer + detectionAt, copied);
        }
    }
    free(buffer);
    return usable;
}

bool queryGeometry(HANDLE device, DISK_GEOMETRY* geometry)
{
    memset(geometry, 0, sizeof(*geometry));
    DWORD returned = 0;
    return currentHostDeviceCalls()->control(device, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, geometry,
                                             sizeof(*geometry), &returned) &&
           returned >= sizeof(*geometry);
}
