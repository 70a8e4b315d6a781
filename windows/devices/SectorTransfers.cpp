// SectorTransfers.cpp -- the Windows transfers of hard disks, floppies
// and lettered drives: on NT whole sectors through the handle, on Windows
// 9x the BIOS and DOS calls through vwin32.
#include "windows/devices/SectorTransfers.h"

#include <windows.h>

#include <cstring>

#include "host/DeviceIO.h"
#include "windows/devices/DeviceIO.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/Vwin32Transfers.h"

namespace {

const unsigned kDriveLetterCount = 32;

// By letter; each drive's DOS form only moves towards the one that works.
int accessModes[kDriveLetterCount];
// By BIOS disk number (0x80 and up); the verification a disk offers.
uint8_t writeVerifyModes[128];

bool isWindowsNT()
{
    return currentHostDeviceCalls()->isWindowsNT();
}

// A failed read of one sector gives zeros, for callers that go on past it.
bool readOrZero(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    if (readSectors(systemHandleOf(device), first, count, sectorSize, buffer))
        return true;
    if (count == 1 && buffer != nullptr)
        memset(buffer, 0, sectorSize);
    return false;
}

int* accessModeOf(uint8_t letter)
{
    static int none;
    unsigned index = (unsigned)(letter - 'A');
    if (index >= kDriveLetterCount) {
        none = kDosRegisters;
        return &none;
    }
    return &accessModes[index];
}

}  // namespace

void setDriveAccessMode(char letter, int mode)
{
    *accessModeOf((uint8_t)letter) = mode;
}

bool diskReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    if (!isWindowsNT())
        return biosDiskReadSectors(device, first, count, sectorSize, buffer);
    return readOrZero(device, first, count, sectorSize, buffer);
}

bool diskWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data)
{
    if (!isWindowsNT()) {
        // No option asks for written sectors to be verified.
        return biosDiskWriteSectors(device, first, count, sectorSize, data, false,
                                    &writeVerifyModes[device.drive & 0x7F]);
    }
    return writeSectors(systemHandleOf(device), first, count, sectorSize, data);
}

bool deviceReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    if (!isWindowsNT()) {
        bool read = dosDriveReadSectors(device, first, count, sectorSize, buffer, accessModeOf(device.drive));
        if (!read && count == 1 && buffer != nullptr)
            memset(buffer, 0, sectorSize);
        return read;
    }
    return readOrZero(device, first, count, sectorSize, buffer);
}

bool deviceWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize,
                        const void* data)
{
    if (!isWindowsNT())
        return dosDriveWriteSectors(device, first, count, sectorSize, data, accessModeOf(device.drive));
    return writeSectors(systemHandleOf(device), first, count, sectorSize, data);
}
