// DisquetteWindows.cpp -- the Windows side of the floppy drive: on NT the
// drive letter locked and its format read again at each open; on Windows
// 9x the BIOS drive locked and its format confirmed by probe reads.
#include "imaging/supports/Disquette.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "host/DeviceIO.h"
#include "host/DiskLists.h"
#include "host/LockManager.h"
#include "imaging/supports/HostFloppies.h"
#include "imaging/supports/SupportMessages.h"
#include "windows/devices/DeviceMessages.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/Vwin32.h"

namespace {

bool isWindowsNT()
{
    return currentHostDeviceCalls()->isWindowsNT();
}

// The BIOS drive of floppy n, reached without a handle.
DeviceHandle biosDrive(uint8_t n)
{
    return DeviceHandle{ INVALID_HANDLE_VALUE, n };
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
int probedFormat(uint8_t n, int index, uint16_t sectorSize, void* buffer, const Disquette& floppy)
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
        if (!probe(n, sectorSize, buffer, (uint8_t)(floppy.getGeometry().lastHead),
                   (uint16_t)floppy.getGeometry().sectorsPerTrack,
                   (uint16_t)floppy.getGeometry().lastCylinder))
            return -1;
        return index;
    }
}

}  // namespace

const char* Disquette::open()
{
    const char* refusal = Support_Bloc::open();
    if (refusal != nullptr)
        return refusal;
    if (isWindowsNT()) {
        DeviceHandle device = noDeviceHandle();
        bool fat32Form = false;
        bool readOnly = false;
        refusal = LockManager::lockDrive((char)('A' + floppyNumber), &device, &fat32Form, &readOnly);
        if (refusal != nullptr)
            return refusal;
        return adoptFormat(device, readOnly);
    }

    refusal = LockManager::takePhysicalLock(biosDrive(floppyNumber), true);
    if (refusal != nullptr)
        return refusal;
    void* buffer = allocMemory(sectorSize);
    int format = probedFormat(floppyNumber, formatIndex, sectorSize, buffer, *this);
    free(buffer);
    if (format < 0) {
        LockManager::releasePhysicalLock(biosDrive(floppyNumber));
        return messageText(msgDeviceCannotRead);
    }
    formatIndex = format;
    if (formatIndex != kOtherFloppyFormat) {
        const T_FloppyFormat& row = floppyFormats[formatIndex];
        setSectorsPerTrack(row.sectorsPerTrack);
        setHeads(row.heads);
        setCylinders(row.tracks);
        setSectorSize(512);
    }
    setSectorCount(cylinders * heads * sectorsPerTrack);
    mediaDescriptor = floppyMediaDescriptors[formatIndex];
    return nullptr;
}

// Each open of the drive letter reads the medium afresh: nothing is held
// over from the previous disk.
void forgetPreviousFloppy(DeviceHandle)
{
}

void Disquette::close()
{
    if (!isWindowsNT()) {
        if (floppyNumber < floppyCount())
            LockManager::releasePhysicalLock(biosDrive(floppyNumber));
    } else if (fd.handle != INVALID_HANDLE_VALUE) {
        LockManager::unlockDeviceByFd(fd);
        fd = noDeviceHandle();
    }
    Support_Bloc::close();
}

bool Disquette::readSectors(uint64_t first, uint32_t count, void* buffer, ErrorCallback /*callback*/)
{
    if (!isWindowsNT()) {
        if (floppyNumber >= floppyCount() || count > 255)
            return false;
        return readSectorsChs(biosDrive(floppyNumber), lbaToChs(first), (uint8_t)count, sectorSize, buffer);
    }
    if (fd.handle == INVALID_HANDLE_VALUE)
        return false;
    return diskReadSectors(DeviceHandle{ fd.handle, 0 }, first, count, sectorSize, buffer);
}

bool Disquette::writeSectors(uint64_t first, uint32_t count, const void* buffer, ErrorCallback /*callback*/)
{
    if (!isWindowsNT()) {
        if (floppyNumber >= floppyCount() || count > 255)
            return false;
        return writeSectorsChs(biosDrive(floppyNumber), lbaToChs(first), (uint8_t)count, sectorSize, buffer,
                               false);
    }
    if (fd.handle == INVALID_HANDLE_VALUE)
        return false;
    return diskWriteSectors(DeviceHandle{ fd.handle, 0 }, first, count, sectorSize, buffer);
}
