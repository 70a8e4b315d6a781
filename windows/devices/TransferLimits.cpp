// TransferLimits.cpp -- transfer unit, sectors per transfer, buffer
// alignment and the bounce buffer of the Windows builds.
#include "windows/devices/TransferLimits.h"

#include <winioctl.h>
#include <cstddef>

#include "foundation/AlignedBuffer.h"
#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/SystemVersions.h"

// Before start-up: room for one 512-byte sector below 64 KiB, which the
// Windows 9x drivers need; the NT family takes 64 KiB at start-up.
static uint32_t maxSectorsPerTransfer = 127;
static uint32_t transferUnit = 65024;
static uint32_t bufferAlignment = 4096;
static AlignedBuffer* bounce;

// The largest power of two AlignedBuffer accepts as an alignment here.
static const uint32_t kLargestAlignment = 0x7FFFFFBE;

static void rebuildTransferBuffer()
{
    if (bounce == nullptr)
        bounce = new AlignedBuffer();
    bounce->allocate(transferUnit, bufferAlignment);
}

void releaseTransferBuffer()
{
    if (bounce == nullptr)
        return;
    bounce->release();
    if (!inSegmentationFault())
        delete bounce;
    bounce = nullptr;
}

void* transferBuffer() { return bounce != nullptr ? bounce->data() : nullptr; }

void initIoLimits()
{
    if (isWindowsNT()) {
        maxSectorsPerTransfer = 128;
        transferUnit = 65536;
    } else {
        maxSectorsPerTransfer = 127;
        transferUnit = 65024;
    }
    bufferAlignment = 4096;
    rebuildTransferBuffer();
    registerExitFunction(releaseTransferBuffer);
}

uint32_t maxTransferBytes() { return transferUnit; }

uint32_t ioBufferAlignment() { return bufferAlignment; }

uint32_t sectorsPerTransfer(uint32_t sectorSize)
{
    if (sectorSize == 0 || sectorSize >= transferUnit)
        return 1;
    uint32_t sectors = transferUnit / sectorSize;
    return sectors > maxSectorsPerTransfer ? maxSectorsPerTransfer : sectors;
}

// The storage access alignment query and its answer, as the device
// control code defines them.
struct T_AlignmentQuery
{
    uint32_t propertyId;
    uint32_t queryType;
    uint8_t additional[4];
};
static_assert(sizeof(T_AlignmentQuery) == 12, "alignment query is 12 bytes");

struct T_AlignmentAnswer
{
    uint32_t version;
    uint32_t size;
    uint32_t bytesPerCacheLine;
    uint32_t bytesOffsetForCacheAlignment;
    uint32_t bytesPerLogicalSector;
    uint32_t bytesPerPhysicalSector;
    uint32_t bytesOffsetForSectorAlignment;
};
static_assert(sizeof(T_AlignmentAnswer) == 28, "alignment answer is 28 bytes");

static const DWORD kQueryStorageProperty = 0x2D1400;
static const uint32_t kAccessAlignmentProperty = 6;

// The larger of n and the sector sizes the device reports; n when it
// cannot tell.
static uint32_t reportedSectorBytes(HANDLE device, uint32_t n)
{
    T_AlignmentQuery query = { kAccessAlignmentProperty, 0, { 0, 0, 0, 0 } };
    T_AlignmentAnswer answer = {};
    if (!currentHostDeviceCalls()->control(device, kQueryStorageProperty, &query, sizeof(query), &answer,
                                           sizeof(answer), nullptr))
        return n;
    if (answer.bytesPerLogicalSector > n)
        n = answer.bytesPerLogicalSector;
    if (answer.bytesPerPhysicalSector > n)
        n = answer.bytesPerPhysicalSector;
    return n;
}

void deviceAlignment(HANDLE device, uint32_t sectorSize)
{
    uint32_t n = sectorSize;
    if (isWindowsVistaOrLater())
        n = reportedSectorBytes(device, n);
    if ((n & (n - 1)) != 0) {
        if (n > 0x7FFFFFFE)
            return;
        uint32_t power = 1;
        while (power < n)
            power <<= 1;
        n = power;
    }
    if (n > kLargestAlignment)
        return;
    if (n > transferUnit) {
        transferUnit = n;
        if (bufferAlignment < n)
            bufferAlignment = n;
    } else if (n > bufferAlignment) {
        bufferAlignment = n;
    } else {
        return;
    }
    rebuildTransferBuffer();
}
