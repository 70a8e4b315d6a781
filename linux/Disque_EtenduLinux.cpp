// Disque_EtenduLinux.cpp -- the Linux side of the disk reached by sector
// number: the flushes and table reread on release, the reported geometry.
#include "imaging/supports/Disque_Etendu.h"

#include <cstring>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <unistd.h>

#include "host/LockManager.h"
#include "linux/HostDeviceCalls.h"

Disque_Etendu::~Disque_Etendu()
{
    releaseOrClose();
    if (fd >= 0) {
        HostDeviceCalls* calls = currentHostDeviceCalls();
        fsync(fd);
        calls->control(fd, BLKFLSBUF, nullptr);
        if (written) {
            // Give the device time to settle before the kernel reads the
            // new table.
            sleep(1);
            calls->control(fd, BLKRRPART, nullptr);
            written = false;
        }
        LockManager::releasePhysicalLock(fd);
        ::close(fd);
        fd = -1;
    }
}

Support_Bloc::T_GeometryList Disque_Etendu::listGeometries()
{
    T_GeometryList list = Disque::listGeometries();
    struct hd_geometry reported;
    memset(&reported, 0, sizeof(reported));
    if (fd >= 0 && currentHostDeviceCalls()->control(fd, HDIO_GETGEO, &reported) == 0) {
        // 254 heads, not 255 or 256, when the system gives none.
        int sectors = reported.sectors >= 1 && reported.sectors <= 63 ? reported.sectors : 63;
        int heads = reported.heads != 0 ? reported.heads : 254;
        T_HeadsSectorsNumber system = { 1, sectors, heads };
        list.add(system);
    }
    return list;
}

// The disk's own node is its first name, its partitions' nodes follow.
const char* Disque_Etendu::open()
{
    const char* refusal = Disque::open();
    if (refusal == nullptr && isDeviceHandleValid(fd))
        refusal = lockHostDevices(1);
    return refusal;
}

void Disque_Etendu::close()
{
    if (isDeviceHandleValid(fd))
        unlockHostDevices(1);
    Disque::close();
}
