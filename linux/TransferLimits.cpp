// TransferLimits.cpp -- transfer unit, sectors per transfer and copy-buffer
// sizing.
#include "host/TransferLimits.h"

#include "foundation/ExitFunctions.h"
#include "foundation/MemoryBudget.h"

// The values before start-up leave room for one 512-byte sector below 64
// KiB, which old drivers needed.
static uint32_t maxSectorsPerTransfer = 127;
static uint32_t transferUnit = 65024;

static const size_t kLargestBlock = 0x7FFFFFBF;
static const size_t kCopyBufferCap = 4194304;

static void keepIoLimits() {}

void initIoLimits()
{
    maxSectorsPerTransfer = 128;
    transferUnit = 65536;
    registerExitFunction(keepIoLimits);
}

uint32_t maxTransferBytes() { return transferUnit; }

uint32_t ioBufferAlignment() { return 4096; }

uint32_t sectorsPerTransfer(uint32_t sectorSize)
{
    if (sectorSize == 0 || sectorSize >= transferUnit)
        return 1;
    uint32_t sectors = transferUnit / sectorSize;
    return sectors > maxSectorsPerTransfer ? maxSectorsPerTransfer : sectors;
}

size_t roundTransferSizeForBudget(size_t wanted, size_t budget)
{
    size_t unit = transferUnit;
    if (wanted < budget) {
        // The budget never passes the largest allocation, but rounding it up
        // could: round down there instead, so the buffer can be allocated.
        size_t size = budget;
        if (size % unit != 0)
            size = size > kLargestBlock - unit ? size - size % unit : size + unit - size % unit;
        size_t cap = kCopyBufferCap - kCopyBufferCap % unit;
        if (size > cap && wanted <= cap)
            size = cap;
        return size;
    }
    if (wanted % unit == 0)
        return wanted;
    if (wanted > kLargestBlock - (unit - wanted % unit))
        return wanted;
    return wanted + unit - wanted % unit;
}

size_t roundTransferSize(size_t wanted, uint32_t divisor)
{
    int32_t items = countItemsThatFit(divisor);
    return roundTransferSizeForBudget(wanted, items > 0 ? (size_t)items : 0);
}
