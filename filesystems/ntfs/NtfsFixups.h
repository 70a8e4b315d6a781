// NtfsFixups.h -- the update sequence that guards MFT and index records:
// on disk the last two bytes of every 512-byte block hold the update
// sequence number, and the array after it keeps the bytes they replace.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_FIXUPS_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_FIXUPS_H

#include <cstddef>
#include <cstdint>

// The block size is 512 whatever the sector size. array holds count
// little-endian u16 entries (it may lie inside block). The caller makes
// sure block holds count × 512 bytes.

// Puts the saved bytes back; false at the first block whose last u16 is
// not usn (the blocks before it are restored already).
bool applyFixups(unsigned char* block, uint16_t usn, const unsigned char* array, size_t count);

// Saves each block's last u16 into the array and writes usn there. The
// number is kept as it is, not raised: readers only compare it.
void protectRecord(unsigned char* block, uint16_t usn, unsigned char* array, size_t count);

#endif
