// NtfsPattern.h -- the block of data written into each file pre-created on
// an NTFS drive, so that the file holds allocated clusters that a later
// run from DOS can overwrite.
#ifndef TARVELKIT_PROGRAM_ACTIONS_NTFS_PATTERN_H
#define TARVELKIT_PROGRAM_ACTIONS_NTFS_PATTERN_H

#include <cstddef>
#include <cstdint>

// The block size for a filesystem block of blockSize bytes: 4096 to 65536.
uint32_t ntfsPatternBytes(uint32_t blockSize);

// Byte j of the block is (j x (j / 256 + 1)) modulo 256.
void fillNtfsPattern(uint8_t* block, size_t length);

#endif
