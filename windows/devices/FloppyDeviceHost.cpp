// FloppyDeviceHost.cpp -- the Windows side of the floppy drive: on NT the
// drive letter locked and its format read again at each open; on Windows
// 9x the BIOS drive locked and its format confirmed by probe reads.
#include "host/FloppyDeviceHost.h"

#include <windows.h>

#include <cstdlib>

#include "foundation/Allocation.h"
#include "host/DeviceIO.h"
#include "imaging/supports/HostFloppies.h"
#include "imaging/supports/LockManager.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/devices/DriveLocks.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemHandle.h"
#include "windows/devices/Vwin32.h"

namespace {

// The BIOS drive of floppy n, reached without a handle.
DeviceHandle biosDrive(uint8_t n)
{
    return deviceOfHandle(INVALID_HANDLE_VALUE, n);
}

Support_Bloc::T_Chs chsOf(T_FloppyChs position)
{
    return Support_Bloc::T_Chs{ position.head, position.sector, position.cylinder };
}

// One probe read of a sector at (head, sector, cylinder).
bool probe(uint8_t n, uint16_t sectorSize, void* buffer, uint8_t head, uint16_t sector, uint16_t cylinder)
{
    Support_Bloc::T_Chs position = { head, sector, cylinder };
    return readSectorsChs(biosDrive(n), position, 1, sectorSize, buffer);
}

// The format that the medium in a drive of format index reads as: the
// first probe must succeed (else -1); the further ones narrow a drive's
// own format to the smaller medium inserted.
int probedFormat(uint8_t n, int index, uint16_t sectorSize, void* buffer, T_FloppyChs last)
{
    switch (index) {
    case 0:
    case 1:
    case 6:
        if (!probe(n, sectorSize, buffer, 0, 9, 39))
            return -1;
        if (index == 6)
            return 6;
        if (!probe(n, sectorSize, buffer, 1, 9, 39))
            return 6;
        if (index == 1 && !probe(n, sectorSize, buffer, 1, 15, 79))
            return 0;
        return index;
    case 2:
    case 3:
    case 4:
        if (!probe(n, sectorSize, buffer, 1, 9, 79))
            return -1;
        if (index == 2)
            return 2;
        if (!probe(n, sectorSize, buffer, 1, 18, 79))
            return 2;
        if (index == 4 && !probe(n, sectorSize, buffer, 1, 36, 79))
            return 3;
        return index;
    case 5:
    case 7:
        if (!probe(n, sectorSize, buffer, 0, 8, 39))
            return -1;
        if (index == 5 && !probe(n, sectorSize, buffer, 1, 8, 39))
            return 7;
        return index;
    default:
        if (!probe(n, sectorSize, buffer, last.head, last.sector, last.cylinder))
            return -1;
        return index;
    }
}

}  // namespace

bool floppiesThroughBios()
{
    return !currentHostDeviceCalls()->isWindowsNT();
}

const char* lockFloppyDevice(uint8_t n, DeviceHandle* device, bool* readOnly)
{
    bool fat32Form = false;
    return lockDrive((char)('A' + n), device, &fat32Form, readOnly);
}

// The letter's handle alone: the drive byte is for the BIOS road.
DeviceHandle floppyTransferHandle(DeviceHandle device)
{
    return deviceOfHandle(systemHandleOf(device), 0);
}

// Each open of the drive letter reads the medium afresh: nothing is held
// over from the previous disk.
bool forgetPreviousFloppy(DeviceHandle)
{
    return true;
}

const char* probeBiosFloppy(uint8_t n, uint16_t sectorSize, int* formatIndex, T_FloppyChs lastSector)
{
    const char* refusal = LockManager::takePhysicalLock(biosDrive(n), true);
    if (refusal != nullptr)
        return refusal;
    void* buffer = allocMemory(sectorSize);
    int format = probedFormat(n, *formatIndex, sectorSize, buffer, lastSector);
    free(buffer);
    if (format < 0) {
        LockManager::releasePhysicalLock(biosDrive(n));
        return messageText(msgDeviceCannotRead);
    }
    *formatIndex = format;
    return nullptr;
}

void releaseBiosFloppy(uint8_t n)
{
    LockManager::releasePhysicalLock(biosDrive(n));
}

bool biosFloppyRead(uint8_t n, T_FloppyChs position, uint8_t count, uint16_t sectorSize, void* buffer)
{
    return readSectorsChs(biosDrive(n), chsOf(position), count, sectorSize, buffer);
}

bool biosFloppyWrite(uint8_t n, T_FloppyChs position, uint8_t count, uint16_t sectorSize, const void* data)
{
    return writeSectorsChs(biosDrive(n), chsOf(position), count, sectorSize, data, false);
}
