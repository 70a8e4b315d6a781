// TransferLimits.cpp -- transfer unit and sectors per transfer.
#include "host/TransferLimits.h"

#include "foundation/ExitFunctions.h"
#include "foundation/TransferSizing.h"

// The values before start-up leave room for one 512-byte sector below 64
// KiB, which old drivers needed.
static uint32_t maxSectorsPerTransfer = 127;
static uint32_t transferUnit = 65024;
static uint32_t sectorTransferBytes = 65024;

static void keepIoLimits() {}

void initIoLimits()
{
    transferUnit = 65536;
    // Devices and files here take transfers of any length through read(2)
    // and write(2): a sector copy moves whole copy pieces, so that the
    // calls cost nothing beside the bytes.
    maxSectorsPerTransfer = (uint32_t)(kCopyPieceBytes / 512);
    sectorTransferBytes = (uint32_t)kCopyPieceBytes;
    registerExitFunction(keepIoLimits);
}

uint32_t maxTransferBytes() { return transferUnit; }

uint32_t ioBufferAlignment() { return 4096; }

uint32_t sectorsPerTransfer(uint32_t sectorSize)
{
    if (sectorSize == 0 || sectorSize >= sectorTransferBytes)
        return 1;
    uint32_t sectors = sectorTransferBytes / sectorSize;
    return sectors > maxSectorsPerTransfer ? maxSectorsPerTransfer : sectors;
}
