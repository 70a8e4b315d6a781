// TransferLimits.h -- the program-wide transfer unit and sector count that
// every copy buffer and device transfer is sized by.
#ifndef TARVELKIT_HOST_TRANSFER_LIMITS_H
#define TARVELKIT_HOST_TRANSFER_LIMITS_H

#include <cstddef>
#include <cstdint>

// Sets the limits used for the rest of the run (128 sectors, 65536 bytes;
// on Windows 9x they stay). Until it runs, the limits are 127 sectors and
// 65024 bytes.
void initIoLimits();

// The transfer unit in bytes.
uint32_t maxTransferBytes();

// Sectors moved by one transfer: the unit divided by the sector size, at
// most the maximum sector count; 1 for a size of 0 or of the unit or more.
uint32_t sectorsPerTransfer(uint32_t sectorSize);

// Alignment of every buffer that goes to a device: 4096 bytes, more on
// Windows once a device needs it.
uint32_t ioBufferAlignment();

// Size in bytes of a copy buffer that must hold at least wanted bytes;
// divisor is the item size given to the memory budget (8 for the copy
// loop and the compressed stream).
size_t roundTransferSize(size_t wanted, uint32_t divisor);

// The same rule with the budget (bytes the memory budget allows) given.
size_t roundTransferSizeForBudget(size_t wanted, size_t budget);

#endif
