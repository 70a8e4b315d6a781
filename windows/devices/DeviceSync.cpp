// DeviceSync.cpp -- the flush that ends writing to a disk, partition,
// floppy or lettered drive through its handle.
#include "host/DeviceIO.h"

#include <windows.h>

#include <cerrno>

#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/LastErrorMapping.h"
#include "windows/devices/SystemHandle.h"

// Windows 9x reaches drives through the BIOS and DOS calls, which write
// through at once: only an NT handle has buffers to flush.
bool syncDeviceWrites(DeviceHandle device)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    if (!isDeviceHandleValid(device) || !calls->isWindowsNT())
        return true;
    if (calls->flushBuffers(systemHandleOf(device))) {
        errno = 0;
        return true;
    }
    errno = errnoFromLastError(EIO);
    if (errno == 0)
        errno = EIO;
    return false;
}
