// Ext2Crc.h -- the two checksums of ext2/3/4 metadata: CRC-16 for the
// older group-descriptor checksum, CRC-32C for everything else.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_CRC_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_CRC_H

#include <cstddef>
#include <cstdint>

// Both take the running value and return the next one with no inversion at
// either end: the on-disk formulas start from 0xFFFF or ~0 and store the
// result as it comes, so the caller supplies and keeps the raw state.

// CRC-16/ARC polynomial (0x8005, reflected 0xA001).
uint16_t crc16Update(uint16_t crc, const void* bytes, size_t length);
// CRC-32C (Castagnoli, reflected 0x82F63B78).
uint32_t crc32cUpdate(uint32_t crc, const void* bytes, size_t length);

#endif
