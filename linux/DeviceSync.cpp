// DeviceSync.cpp -- the flush that ends writing to a disk, partition,
// floppy or device: its failures are the kernel's deferred write errors.
#include "host/DeviceIO.h"

#include <cerrno>
#include <linux/fs.h>
#include <sys/stat.h>

#include "linux/DeviceDescriptor.h"
#include "linux/HostDeviceCalls.h"

bool syncDeviceWrites(DeviceHandle device)
{
    int descriptor = descriptorOf(device);
    if (descriptor < 0)
        return true;
    HostDeviceCalls* calls = currentHostDeviceCalls();
    errno = 0;
    if (calls->syncDescriptor(descriptor) != 0) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    struct stat64 status;
    if (fstat64(descriptor, &status) != 0 || !S_ISBLK(status.st_mode))
        return true;
    // Dropping the cached blocks needs the administrator's right; without
    // it the fsync above has already put the data on the medium.
    errno = 0;
    if (calls->control(descriptor, BLKFLSBUF, nullptr) != 0 && errno != EACCES && errno != EPERM) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    errno = 0;
    return true;
}
