// SupportDeviceHost.cpp -- the Linux side of the disk and device supports:
// the flushes and table reread on release, the reported geometry, the
// device nodes that name partitions.
#include "host/SupportDeviceHost.h"

#include <cerrno>
#include <cstring>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <unistd.h>

#include "imaging/supports/LockManager.h"
#include "imaging/supports/Support_Bloc.h"
#include "imaging/supports/PartitionHostName.h"
#include "linux/DeviceDescriptor.h"
#include "linux/HostDeviceCalls.h"

// fsync, then the device's buffers dropped (BLKFLSBUF). False with errno
// when the fsync failed, or when the drop was refused for another cause
// than the right to ask it or a descriptor that is no block device.
static bool flushAndDrop(int fd)
{
    HostDeviceCalls* calls = currentHostDeviceCalls();
    errno = 0;
    if (calls->syncDescriptor(fd) != 0) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    errno = 0;
    if (calls->control(fd, BLKFLSBUF, nullptr) != 0 && errno != EACCES && errno != EPERM
        && errno != ENOTTY && errno != EINVAL) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    errno = 0;
    return true;
}

bool flushDeviceBeforeUnlock(DeviceHandle device)
{
    return flushAndDrop(descriptorOf(device));
}

bool closeDiskDevice(DeviceHandle* device, bool* written)
{
    int fd = descriptorOf(*device);
    if (fd < 0)
        return true;
    HostDeviceCalls* calls = currentHostDeviceCalls();
    bool flushed = flushAndDrop(fd);
    int code = errno;
    if (*written) {
        // Give the device time to settle before the kernel reads the
        // new table.
        sleep(1);
        calls->control(fd, BLKRRPART, nullptr);
        *written = false;
    }
    LockManager::releasePhysicalLock(*device);
    errno = 0;
    if (::close(fd) != 0 && flushed) {
        flushed = false;
        code = errno != 0 ? errno : EIO;
    }
    *device = noDeviceHandle();
    errno = code;
    return flushed;
}

size_t reportedDiskGeometries(DeviceHandle device, T_ReportedGeometry geometries[kMostReportedGeometries])
{
    struct hd_geometry reported;
    memset(&reported, 0, sizeof(reported));
    if (!isDeviceHandleValid(device) || currentHostDeviceCalls()->control(descriptorOf(device), HDIO_GETGEO, &reported) != 0)
        return 0;
    // 254 heads, not 255 or 256, when the system gives none.
    int sectors = reported.sectors >= 1 && reported.sectors <= 63 ? reported.sectors : 63;
    int heads = reported.heads != 0 ? reported.heads : 254;
    geometries[0] = T_ReportedGeometry{ 1, sectors, heads };
    return 1;
}

// The disk's own node is its first name, its partitions' nodes follow.
const char* diskVolumeLockStart(size_t* start)
{
    *start = 1;
    return nullptr;
}

const char* partitionOpenRefusal(bool /*extended*/)
{
    return nullptr;
}

// The device node's name, when the partition opened it itself.
const char* partitionHostName(const StringArray& names, const BasicArray<bool, bool const>& own, bool /*extended*/)
{
    if (names.getSize() == 0 || !own[0] || !isHostAbsolutePath(names[0]))
        return nullptr;
    const char* slash = strrchr(names[0], '/');
    return slash + 1;
}
