// TransferLimits.h -- the program-wide transfer unit and sector count that
// every copy buffer and device transfer is sized by.
#ifndef TARVELKIT_HOST_TRANSFER_LIMITS_H
#define TARVELKIT_HOST_TRANSFER_LIMITS_H

#include <cstddef>
#include <cstdint>

// Sets the limits used for the rest of the run (65536 bytes; 128 sectors
// on Windows, one copy piece of sectors where the system takes transfers of
// any length; on Windows 9x they stay). Until it runs, the limits are 127
// sectors and 65024 bytes.
void initIoLimits();

// The transfer unit in bytes.
uint32_t maxTransferBytes();

// Sectors moved by one transfer: the device transfer (the unit, or a copy
// piece where devices take any length) divided by the sector size, at most
// the maximum sector count; 1 for a size of 0 or of that transfer or more.
uint32_t sectorsPerTransfer(uint32_t sectorSize);

// Alignment of every buffer that goes to a device: 4096 bytes, more on
// Windows once a device needs it.
uint32_t ioBufferAlignment();

#endif
