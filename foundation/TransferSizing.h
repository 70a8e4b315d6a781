// TransferSizing.h -- copy buffers sized by the transfer unit and the memory
// budget; the rule is the same on every system, only the unit comes from it.
#ifndef TARVELKIT_FOUNDATION_TRANSFER_SIZING_H
#define TARVELKIT_FOUNDATION_TRANSFER_SIZING_H

#include <cstddef>
#include <cstdint>

// Bytes of one transfer of a sequential copy to or from files and devices
// that take any length: large enough that the calls cost nothing beside
// the bytes; the largest call the host's device layer makes.
const size_t kCopyPieceBytes = 1048576;

// Size in bytes of a copy buffer that must hold at least wanted bytes;
// divisor is the item size given to the memory budget (8 for the copy
// loop and the compressed stream).
size_t roundTransferSize(size_t wanted, uint32_t divisor);

// The same rule with the budget (bytes the memory budget allows) given.
size_t roundTransferSizeForBudget(size_t wanted, size_t budget);

#endif
