// TransferLimits.cpp -- transfer unit and sectors per transfer.
#include "host/TransferLimits.h"

#include "foundation/ExitFunctions.h"

// The values before start-up leave room for one 512-byte sector below 64
// KiB, which old drivers needed.
static uint32_t maxSectorsPerTransfer = 127;
static uint32_t transferUnit = 65024;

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
