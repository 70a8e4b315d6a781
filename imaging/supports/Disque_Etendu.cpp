// Disque_Etendu.cpp -- the disk reached by sector number: transfers on its
// descriptor, its texts, and the open, close and release of the device
// with the locks of its partitions.
#include "imaging/supports/Disque_Etendu.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "host/DeviceIO.h"
#include "imaging/supports/LockManager.h"
#include "host/SupportDeviceHost.h"
#include "imaging/supports/SupportDeviceSync.h"
#include "imaging/supports/SupportMessages.h"

// Maps the access mode to the transfer mode kept beside it: 0 gives 0, 1 or 0x20 gives 1, and any
// other value gives 2.
static uint8_t transferModeOf(uint8_t accessMode)
{
    if (accessMode == 0)
        return 0;
    return accessMode == 1 || accessMode == 0x20 ? 1 : 2;
}

// The part of a host path after its last separator; a name of a drive or
// volume may have none.
static const char* baseNameOf(const char* path)
{
    // Tries '/' first, then '\\', so both separator styles are handled; a path with neither is
    // returned whole.
    const char* separator = strrchr(path, '/');
    if (separator == nullptr)
        separator = strrchr(path, '\\');
    return separator != nullptr ? separator + 1 : path;
}

Disque_Etendu::Disque_Etendu(uint8_t diskNumber, uint8_t accessMode, DeviceHandle fd,
                             const T_Geometry& geometry)
    : Disque(diskNumber, geometry), fd(fd), written(false), accessMode(accessMode),
      transferMode(transferModeOf(accessMode))
{
    // Only a disk with a descriptor is probed; with fd -1 the disk keeps the geometry it was
    // given, since there is no device to read the table or the ends from.
    if (isDeviceHandleValid(fd)) {
        testDiskSize();
        adoptPartitionGeometry();
    }
}

Disque_Etendu* Disque_Etendu::acquire(unsigned flags)
{
    acquireConst(flags);
    return this;
}

const Disque_Etendu* Disque_Etendu::acquireConst(unsigned flags) const
{
    Disque::acquireConst(flags);
    return this;
}

char* Disque_Etendu::getText(int kind)
{
    if (kind != 1)
        return Disque::getText(kind);
    const char* name = "";
    // Only a name the disk owns and that is an absolute host path gives its base name; otherwise
    // the line shows an empty name.
    if (names.getSize() > 0 && ownNames[0] && isHostAbsolutePath(names[0]))
        name = baseNameOf(names[0]);
    // The size is computed in 64 bits, so a disk over 4 GiB does not wrap.
    char* size = sizeText((uint64_t)sectorSize * sectorCount, true, true);
    char* text = formatAllocated(messageText(msgDiskExtendedLine), (unsigned)diskNumber, name, size);
    free(size);
    return text;
}

char* Disque_Etendu::syncWrites()
{
    return syncSupportDevice(*this, fd);
}

char* Disque_Etendu::complete()
{
    // The kernel is to read the table again at close.
    written = true;
    return Disque::complete();
}

bool Disque_Etendu::readSectors(uint64_t first, uint32_t count, void* buffer,
                                ErrorCallback /*callback*/)
{
    if (!isDeviceHandleValid(fd))
        return false;
    return diskReadSectors(fd, first, count, sectorSize, buffer);
}

bool Disque_Etendu::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                                 ErrorCallback /*callback*/)
{
    if (!isDeviceHandleValid(fd))
        return false;
    // Set before the transfer, so even a failed write makes the destructor ask the kernel to read
    // the table again.
    written = true;
    return diskWriteSectors(fd, first, count, sectorSize, buffer);
}

Disque_Etendu::~Disque_Etendu()
{
    releaseOrClose();
    // The flag is copied first because closeDiskDevice gets its address and may clear it; a failed
    // close is reported only when the disk was written to.
    bool wrote = written;
    if (!closeDiskDevice(&fd, &written) && wrote)
        reportReleaseFailure(*this, errno);
}

Support_Bloc::T_GeometryList Disque_Etendu::listGeometries()
{
    T_GeometryList list = Disque::listGeometries();
    // The geometries the system reports are appended after the disk's own candidates, so they come
    // last in the list.
    T_ReportedGeometry reported[kMostReportedGeometries];
    size_t count = reportedDiskGeometries(fd, reported);
    for (size_t i = 0; i < count; ++i) {
        T_HeadsSectorsNumber geometry = { reported[i].origin, reported[i].sectorsPerTrack, reported[i].heads };
        list.add(geometry);
    }
    return list;
}

const char* Disque_Etendu::open()
{
    const char* refusal = Disque::open();
    // A base refusal is returned as is; a disk without a descriptor has no partition nodes to lock
    // and opens without locking.
    if (refusal != nullptr || !isDeviceHandleValid(fd))
        return refusal;
    size_t start = 0;
    refusal = diskVolumeLockStart(&start);
    if (refusal != nullptr)
        return refusal;
    return lockHostDevices(start);
}

void Disque_Etendu::close()
{
    size_t start = 0;
    // The partition nodes are unlocked before the base close, the reverse of the order open takes.
    if (isDeviceHandleValid(fd) && diskVolumeLockStart(&start) == nullptr)
        unlockHostDevices(start);
    Disque::close();
}
