// DisquetteLinux.cpp -- the Linux side of the floppy drive: the open that
// locks the device and reads the format again, the flushes on close.
#include "imaging/supports/Disquette.h"

#include <cstring>
#include <linux/fd.h>
#include <unistd.h>

#include "host/DeviceIO.h"
#include "host/DiskLists.h"
#include "host/LockManager.h"
#include "imaging/supports/HostFloppies.h"
#include "imaging/supports/SupportMessages.h"
#include "linux/HostDeviceCalls.h"

const char* Disquette::open()
{
    // The base open runs first; if it refuses, no device lock is taken.
    const char* refusal = Support_Bloc::open();
    if (refusal != nullptr)
        return refusal;
    int descriptor = -1;
    bool flag = false;
    bool readOnly = false;
    // lockDevice fills in the descriptor and the read-only state; flag is not used here.
    refusal = LockManager::lockDevice(floppyDeviceName(floppyNumber), &descriptor, &flag,
                                      &readOnly);
    if (refusal != nullptr)
        return refusal;
    // adoptFormat receives the locked descriptor and its read-only state, and its refusal or null
    // is the result of the open.
    return adoptFormat(descriptor, readOnly);
}

// The fsync and the FDFLUSH request are both made and their results are ignored; FDFLUSH asks the
// floppy driver to flush its buffers for the drive.
void forgetPreviousFloppy(DeviceHandle descriptor)
{
    fsync(descriptor);
    currentHostDeviceCalls()->control(descriptor, FDFLUSH, nullptr);
}

void Disquette::close()
{
    // fsync comes before FDFLUSH so pending writes reach the disk before the driver's buffers are
    // flushed. fd is set to -1, so a second close skips this block and only calls the base close.
    if (fd >= 0) {
        fsync(fd);
        currentHostDeviceCalls()->control(fd, FDFLUSH, nullptr);
        LockManager::unlockDeviceByFd(fd);
        fd = -1;
    }
    Support_Bloc::close();
}

bool Disquette::readSectors(uint64_t first, uint32_t count, void* buffer,
                            ErrorCallback /*callback*/)
{
    // An invalid handle fails without touching the device. first and count are in sectors of
    // sectorSize bytes, and the callback is never called.
    if (!isDeviceHandleValid(fd))
        return false;
    return diskReadSectors(fd, first, count, sectorSize, buffer);
}

bool Disquette::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                             ErrorCallback /*callback*/)
{
    // Same rule as the read: an invalid handle fails and the callback is not used.
    if (!isDeviceHandleValid(fd))
        return false;
    return diskWriteSectors(fd, first, count, sectorSize, buffer);
}
