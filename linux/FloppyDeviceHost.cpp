// FloppyDeviceHost.cpp -- the Linux side of the floppy drive: its device
// node locked, the system's copy of the previous disk dropped; no BIOS.
#include "host/FloppyDeviceHost.h"

#include <cerrno>
#include <linux/fd.h>
#include <unistd.h>

#include "host/DiskLists.h"
#include "imaging/supports/LockManager.h"
#include "imaging/supports/HostFloppies.h"
#include "linux/DeviceDescriptor.h"
#include "linux/HostDeviceCalls.h"

bool floppiesThroughBios()
{
    return false;
}

const char* lockFloppyDevice(uint8_t n, DeviceHandle* device, bool* readOnly)
{
    bool flag = false;
    return LockManager::lockDevice(floppyDeviceName(n), device, &flag, readOnly);
}

DeviceHandle floppyTransferHandle(DeviceHandle device)
{
    return device;
}

bool forgetPreviousFloppy(DeviceHandle descriptor)
{
    errno = 0;
    bool flushed = fsync(descriptorOf(descriptor)) == 0;
    int code = errno != 0 ? errno : EIO;
    currentHostDeviceCalls()->control(descriptorOf(descriptor), FDFLUSH, nullptr);
    errno = flushed ? 0 : code;
    return flushed;
}

// Drives are never reached through the BIOS here: these refuse.
const char* probeBiosFloppy(uint8_t /*n*/, uint16_t /*sectorSize*/, int* /*formatIndex*/, T_FloppyChs /*lastSector*/)
{
    return "";
}

void releaseBiosFloppy(uint8_t /*n*/)
{
}

bool biosFloppyRead(uint8_t, T_FloppyChs, uint8_t, uint16_t, void*)
{
    return false;
}

bool biosFloppyWrite(uint8_t, T_FloppyChs, uint8_t, uint16_t, const void*)
{
    return false;
}
