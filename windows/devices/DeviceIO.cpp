// DeviceIO.cpp -- byte and sector transfers on Win32 handles.
#include "windows/devices/DeviceIO.h"

#include <cerrno>
#include <cstring>

#include "windows/devices/SystemHandle.h"
#include "windows/devices/SystemVersions.h"
#include "windows/devices/TransferLimits.h"

// Each call's length must fit the system's 32-bit count.
static const size_t kLargestCall = 0x40000000;

static DWORD callLength(size_t remaining)
{
    return (DWORD)(remaining > kLargestCall ? kLargestCall : remaining);
}

// The loop of both directions: calls of at most 1 GiB until the length is
// moved, a call stops short or one fails.
static bool moveAll(HANDLE handle, size_t length, char* bytes, size_t* count, bool writing)
{
    size_t done = 0;
    bool ok = true;
    while (done < length) {
        DWORD asked = callLength(length - done);
        DWORD moved = 0;
        BOOL called = writing ? WriteFile(handle, bytes + done, asked, &moved, nullptr)
                              : ReadFile(handle, bytes + done, asked, &moved, nullptr);
        if (!called) {
            ok = false;
            break;
        }
        done += moved;
        if (moved < asked)
            break;
    }
    if (count != nullptr)
        *count = done;
    return ok;
}

bool readAll(HANDLE handle, size_t length, void* buffer, size_t* count)
{
    return moveAll(handle, length, (char*)buffer, count, false);
}

// WriteFile only reads the bytes: the cast never leads to a write.
bool writeAll(HANDLE handle, size_t length, const void* data, size_t* count)
{
    return moveAll(handle, length, (char*)data, count, true);
}

static bool refuse()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    errno = EINVAL;
    return false;
}

// Checks the request and seeks to its first sector. *bounced tells that the
// caller's buffer is off the alignment and the bounce buffer stands in.
static bool startSectorTransfer(HANDLE handle, uint64_t index, uint32_t count, uint16_t sectorSize,
                                const void* buffer, bool* bounced)
{
    *bounced = ((uintptr_t)buffer & (ioBufferAlignment() - 1)) != 0;
    // One sector larger than the bounce buffer would overrun it: refused too.
    if (*bounced && (count > sectorsPerTransfer(sectorSize) || transferBuffer() == nullptr
                     || (uint64_t)count * sectorSize > maxTransferBytes()))
        return refuse();
    if (buffer == nullptr || handle == INVALID_HANDLE_VALUE || sectorSize == 0)
        return refuse();
    uint64_t limit = UINT64_MAX / sectorSize;
    if (index >= limit || count > limit - index)
        return refuse();
    // The whole run must also fit one size_t on the 32-bit build.
    if ((uint64_t)count * sectorSize > SIZE_MAX)
        return refuse();

    uint64_t offset = index * sectorSize;
    LONG high = (LONG)(offset >> 32);
    SetLastError(0);
    DWORD low = SetFilePointer(handle, (LONG)(uint32_t)offset, &high, FILE_BEGIN);
    if (GetLastError() != 0)
        return false;
    return (((uint64_t)(uint32_t)high << 32) | low) == offset;
}

bool readSectors(HANDLE handle, uint64_t index, uint32_t count, uint16_t sectorSize, void* buffer)
{
    bool bounced = false;
    if (!startSectorTransfer(handle, index, count, sectorSize, buffer, &bounced))
        return false;
    size_t length = (size_t)count * sectorSize;
    size_t moved = 0;
    if (!readAll(handle, length, bounced ? transferBuffer() : buffer, &moved) || moved != length)
        return false;
    if (bounced)
        memcpy(buffer, transferBuffer(), length);
    return true;
}

bool writeSectors(HANDLE handle, uint64_t index, uint32_t count, uint16_t sectorSize, const void* data)
{
    bool bounced = false;
    if (!startSectorTransfer(handle, index, count, sectorSize, data, &bounced))
        return false;
    size_t length = (size_t)count * sectorSize;
    if (bounced)
        memcpy(transferBuffer(), data, length);
    size_t moved = 0;
    return writeAll(handle, length, bounced ? transferBuffer() : data, &moved) && moved == length;
}

bool readSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, void* buffer)
{
    return readSectors(systemHandleOf(device), first, count, sectorSize, buffer);
}

bool writeSectors(DeviceHandle device, uint64_t first, uint32_t count, uint16_t sectorSize, const void* data)
{
    return writeSectors(systemHandleOf(device), first, count, sectorSize, data);
}

// Windows 9x reaches drives by letter or BIOS number: there the drive byte
// is what is open.
bool isDeviceHandleValid(DeviceHandle device)
{
    if (isWindowsNT())
        return systemHandleOf(device) != INVALID_HANDLE_VALUE;
    return device.drive >= 'A' && device.drive < 'A' + 32;
}
