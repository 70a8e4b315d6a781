// Peripherique_DosLinux.cpp -- the Linux side of the block device named by
// a path: the flushes and unlock on release.
#include "imaging/supports/Peripherique_Dos.h"

#include <cstdlib>
#include <linux/fs.h>
#include <unistd.h>

#include "host/LockManager.h"
#include "linux/HostDeviceCalls.h"

Peripherique_Dos::~Peripherique_Dos()
{
    if (isDeviceHandleValid(fd)) {
        fsync(fd);
        currentHostDeviceCalls()->control(fd, BLKFLSBUF, nullptr);
        LockManager::unlockDeviceByFd(fd);
    }
    free(path);
}
