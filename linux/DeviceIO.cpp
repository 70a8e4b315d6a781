// DeviceIO.cpp -- whole and sector transfers on descriptors.
#include "linux/DeviceIO.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "linux/DeviceDescriptor.h"

// One call never asks for more than this: the length fits ssize_t, and
// calls of several MiB copy through the page cache many times slower than
// a run of 1 MiB calls.
static const uint64_t kLargestCall = (uint64_t)1 << 20;

static size_t callLength(size_t remaining)
{
    uint64_t limit = kLargestCall < (uint64_t)SSIZE_MAX ? kLargestCall : (uint64_t)SSIZE_MAX;
    return (uint64_t)remaining > limit ? (size_t)limit : remaining;
}

// After a call that EAGAIN refused: true once the descriptor may be tried
// again, false with errno EAGAIN when *waits has reached the bound.
static bool waitUntilReady(int descriptor, bool writing, int* waits)
{
    if (*waits >= kNotReadyWaits) {
        errno = EAGAIN;
        return false;
    }
    ++*waits;
    struct pollfd ready = { descriptor, (short)(writing ? POLLOUT : POLLIN), 0 };
    poll(&ready, 1, kNotReadyWaitMs);
    return true;
}

// Whether a failed call is tried again: EINTR always, EAGAIN while the
// bound on waits allows.
static bool repeatCall(int descriptor, bool writing, int* waits)
{
    if (errno == EINTR)
        return true;
    return errno == EAGAIN && waitUntilReady(descriptor, writing, waits);
}

bool readAll(int descriptor, size_t length, void* buffer, size_t* count)
{
    size_t done = 0;
    bool ok = true;
    int waits = 0;
    while (done < length) {
        errno = 0;
        ssize_t moved = read(descriptor, (char*)buffer + done, callLength(length - done));
        if (moved < 0) {
            if (repeatCall(descriptor, false, &waits))
                continue;
            ok = false;
            break;
        }
        if (moved == 0)
            break;
        done += (size_t)moved;
        waits = 0;
    }
    if (count != nullptr)
        *count = done;
    return ok;
}

bool writeAll(int descriptor, size_t length, const void* data, size_t* count)
{
    size_t done = 0;
    bool ok = true;
    int waits = 0;
    while (done < length) {
        errno = 0;
        ssize_t moved = write(descriptor, (const char*)data + done, callLength(length - done));
        if (moved < 0) {
            if (repeatCall(descriptor, true, &waits))
                continue;
            ok = false;
            break;
        }
        if (moved == 0)
            break;
        done += (size_t)moved;
        waits = 0;
    }
    if (count != nullptr)
        *count = done;
    return ok;
}

// Seeks to the first sector after checking that the whole range stays
// below 2^63 - 1 bytes; false with errno EINVAL when it does not.
static bool seekToSector(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize)
{
    if (descriptor < 0 || sectorSize == 0) {
        errno = EINVAL;
        return false;
    }
    uint64_t limit = (uint64_t)INT64_MAX / sectorSize;
    // The second test matters where size_t has 32 bits.
    if (first >= limit || count > limit - first || (uint64_t)count * sectorSize > SIZE_MAX) {
        errno = EINVAL;
        return false;
    }
    off64_t offset = (off64_t)(first * sectorSize);
    return lseek64(descriptor, offset, SEEK_SET) == offset;
}

// A sector transfer that stops short failed even though no call did: the
// device ended or took nothing more, which the caller's message calls an
// input/output error rather than no error at all.
static bool wholeTransfer(bool done, size_t moved, size_t length)
{
    if (done && moved == length)
        return true;
    if (done || errno == 0)
        errno = EIO;
    return false;
}

static bool readDescriptorSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    if (!seekToSector(descriptor, first, count, sectorSize))
        return false;
    size_t length = (size_t)count * sectorSize;
    size_t moved = 0;
    bool done = readAll(descriptor, length, buffer, &moved);
    return wholeTransfer(done, moved, length);
}

static bool writeDescriptorSectors(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data)
{
    if (!seekToSector(descriptor, first, count, sectorSize))
        return false;
    size_t length = (size_t)count * sectorSize;
    size_t moved = 0;
    bool done = writeAll(descriptor, length, data, &moved);
    return wholeTransfer(done, moved, length);
}

// A failed single-sector read hands back zeros, so a caller that goes on
// past a bad sector never sees stale data.
static bool readOrZeroSector(int descriptor, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    if (readDescriptorSectors(descriptor, first, count, sectorSize, buffer))
        return true;
    if (count == 1) {
        int saved = errno;
        memset(buffer, 0, sectorSize);
        errno = saved;
    }
    return false;
}

bool readSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    return readDescriptorSectors(descriptorOf(device), first, count, sectorSize, buffer);
}

bool writeSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data)
{
    return writeDescriptorSectors(descriptorOf(device), first, count, sectorSize, data);
}

bool diskReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    return readOrZeroSector(descriptorOf(device), first, count, sectorSize, buffer);
}

bool diskWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data)
{
    return writeSectors(device, first, count, sectorSize, data);
}

bool deviceReadSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    return readOrZeroSector(descriptorOf(device), first, count, sectorSize, buffer);
}

bool deviceWriteSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data)
{
    return writeSectors(device, first, count, sectorSize, data);
}

bool isDeviceHandleValid(DeviceHandle device) { return descriptorOf(device) >= 0; }
