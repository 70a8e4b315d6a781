// TransferLimits.h -- the Windows side of the transfer limits: the shared
// aligned buffer that sector transfers bounce through, and the growth of
// the limits to what an opened device needs.
#ifndef TARVELKIT_WINDOWS_DEVICES_TRANSFER_LIMITS_H
#define TARVELKIT_WINDOWS_DEVICES_TRANSFER_LIMITS_H

#include <windows.h>
#include <cstdint>

#include "host/TransferLimits.h"

// The bounce buffer: maxTransferBytes() bytes aligned to
// ioBufferAlignment(); null before initIoLimits. Rebuilt (so moved) when a
// device raises the limits.
void* transferBuffer();

// Exit function: frees the bounce buffer and forgets it.
void releaseTransferBuffer();

// Raises the alignment, and the transfer unit when needed, to the larger of
// sectorSize and the sector sizes the device reports (from Vista on), as a
// power of two. Limits never shrink.
void deviceAlignment(HANDLE device, uint32_t sectorSize);

#endif
