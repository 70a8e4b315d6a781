// Ext2Desc.cpp -- group-descriptor fields, counters and checksums.
#include "filesystems/ext2/Ext2Desc.h"

#include <cstring>

#include "filesystems/ext2/Ext2Crc.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// Byte offsets within a descriptor; every Hi half lies at 32 or above and is read or written only
// in a wide descriptor.
enum {
    kBlockBitmapLo = 0,
    kInodeBitmapLo = 4,
    kInodeTableLo = 8,
    kFreeBlocksLo = 12,
    kFreeInodesLo = 14,
    kUsedDirsLo = 16,
    kFlags = 18,
    kBlockBitmapCsumLo = 24,
    kInodeBitmapCsumLo = 26,
    kItableUnusedLo = 28,
    kChecksum = 30,
    kBlockBitmapHi = 32,
    kInodeBitmapHi = 36,
    kInodeTableHi = 40,
    kFreeBlocksHi = 44,
    kFreeInodesHi = 46,
    kUsedDirsHi = 48,
    kItableUnusedHi = 50,
    kBlockBitmapCsumHi = 56,
    kInodeBitmapCsumHi = 58
};

}  // namespace

// The cached booleans start true but refreshFlags sets them from the bytes at once, so they match
// the descriptor from construction on.
Ext2Desc::Ext2Desc(unsigned char* descriptorBytes, uint32_t descriptorSize, uint32_t groupNumber,
                   uint32_t checksumSeed, int checksumKind)
    : bytes(descriptorBytes), size(descriptorSize), group(groupNumber), seed(checksumSeed),
      kind(checksumKind), blockBitmapInitialised(true), inodeTableInitialised(true)
{
    refreshFlags();
}

uint64_t Ext2Desc::getPair32(unsigned lo, unsigned hi) const
{
    // Example: lo word 0x1000 and hi word 1 give 0x100001000 in a 64-byte descriptor; in a 32-byte
    // one the hi word is not read and the value is 0x1000.
    uint64_t value = readLe32(bytes + lo);
    if (isWide())
        value |= (uint64_t)readLe32(bytes + hi) << 32;
    return value;
}

void Ext2Desc::setPair32(unsigned lo, unsigned hi, uint64_t value)
{
    // In a narrow descriptor the top 32 bits of value are dropped.
    writeLe32(bytes + lo, (uint32_t)value);
    if (isWide())
        writeLe32(bytes + hi, (uint32_t)(value >> 32));
}

uint32_t Ext2Desc::getPair16(unsigned lo, unsigned hi) const
{
    uint32_t value = readLe16(bytes + lo);
    if (isWide())
        value |= (uint32_t)readLe16(bytes + hi) << 16;
    return value;
}

void Ext2Desc::setPair16(unsigned lo, unsigned hi, uint32_t value)
{
    writeLe16(bytes + lo, (uint16_t)value);
    if (isWide())
        writeLe16(bytes + hi, (uint16_t)(value >> 16));
}

uint64_t Ext2Desc::getBlockBitmap() const { return getPair32(kBlockBitmapLo, kBlockBitmapHi); }
uint64_t Ext2Desc::getInodeBitmap() const { return getPair32(kInodeBitmapLo, kInodeBitmapHi); }
uint64_t Ext2Desc::getInodeTable() const { return getPair32(kInodeTableLo, kInodeTableHi); }
void Ext2Desc::setBlockBitmap(uint64_t block) { setPair32(kBlockBitmapLo, kBlockBitmapHi, block); }
void Ext2Desc::setInodeBitmap(uint64_t block) { setPair32(kInodeBitmapLo, kInodeBitmapHi, block); }
void Ext2Desc::setInodeTable(uint64_t block) { setPair32(kInodeTableLo, kInodeTableHi, block); }

uint32_t Ext2Desc::getFreeBlocks() const { return getPair16(kFreeBlocksLo, kFreeBlocksHi); }
uint32_t Ext2Desc::getFreeInodes() const { return getPair16(kFreeInodesLo, kFreeInodesHi); }
uint32_t Ext2Desc::getUsedDirs() const { return getPair16(kUsedDirsLo, kUsedDirsHi); }

// Each change reads the whole counter, adjusts it in 32-bit arithmetic and writes both halves
// back, so a carry out of the low 16 bits reaches the high half in a wide descriptor. None of
// these updates the checksum.
void Ext2Desc::addFreeBlocks(uint32_t n) { setPair16(kFreeBlocksLo, kFreeBlocksHi, getFreeBlocks() + n); }
void Ext2Desc::subFreeBlocks(uint32_t n) { setPair16(kFreeBlocksLo, kFreeBlocksHi, getFreeBlocks() - n); }
void Ext2Desc::addFreeInodes(uint32_t n) { setPair16(kFreeInodesLo, kFreeInodesHi, getFreeInodes() + n); }
void Ext2Desc::subFreeInodes(uint32_t n) { setPair16(kFreeInodesLo, kFreeInodesHi, getFreeInodes() - n); }
void Ext2Desc::addUsedDirs(uint32_t n) { setPair16(kUsedDirsLo, kUsedDirsHi, getUsedDirs() + n); }
void Ext2Desc::subUsedDirs(uint32_t n) { setPair16(kUsedDirsLo, kUsedDirsHi, getUsedDirs() - n); }

uint16_t Ext2Desc::getFlags() const
{
    return readLe16(bytes + kFlags);
}

uint32_t Ext2Desc::getUnusedInodes() const
{
    // Without a checksum kind the field reads as 0, whatever the bytes hold.
    return kind == kExt2DescNoChecksum ? 0 : getPair16(kItableUnusedLo, kItableUnusedHi);
}

void Ext2Desc::setUnusedInodes(uint32_t n)
{
    if (kind != kExt2DescNoChecksum)
        setPair16(kItableUnusedLo, kItableUnusedHi, n);
}

void Ext2Desc::clearBlockUninit()
{
    if (kind == kExt2DescNoChecksum)
        return;
    // Only the flag bit changes; the checksum covers the flag bytes and is not recomputed here, so
    // updateChecksum must follow.
    writeLe16(bytes + kFlags, (uint16_t)(getFlags() & ~kExt2BlockUninit));
    refreshFlags();
}

void Ext2Desc::clearInodeUninit()
{
    if (kind == kExt2DescNoChecksum)
        return;
    writeLe16(bytes + kFlags, (uint16_t)(getFlags() & ~kExt2InodeUninit));
    refreshFlags();
}

// The two getters read this cache, not the bytes: any change to the flag word made directly in the
// bytes needs this call before they are used.
void Ext2Desc::refreshFlags()
{
    blockBitmapInitialised = kind == kExt2DescNoChecksum || !(getFlags() & kExt2BlockUninit);
    inodeTableInitialised = kind == kExt2DescNoChecksum || !(getFlags() & kExt2InodeUninit);
}

uint32_t Ext2Desc::bitmapChecksum(const void* bitmap, size_t length) const
{
    // The group number does not enter a bitmap checksum; only the volume seed and the bitmap bytes
    // do.
    return crc32cUpdate(seed, bitmap, length);
}

bool Ext2Desc::checkBitmap(unsigned lo, unsigned hi, const void* bitmap, size_t length) const
{
    if (kind != kExt2DescMetadataCsum)
        return true;
    uint32_t crc = bitmapChecksum(bitmap, length);
    // The low 16 bits of the CRC are always compared, the high 16 only when the descriptor is
    // wide.
    if (readLe16(bytes + lo) != (uint16_t)crc)
        return false;
    return !isWide() || readLe16(bytes + hi) == (uint16_t)(crc >> 16);
}

void Ext2Desc::setBitmap(unsigned lo, unsigned hi, const void* bitmap, size_t length)
{
    if (kind != kExt2DescMetadataCsum)
        return;
    // setPair16 stores the low half, and the high half only in a wide descriptor.
    setPair16(lo, hi, bitmapChecksum(bitmap, length));
}

void Ext2Desc::setBlockBitmapChecksum(const void* bitmap, size_t length)
{
    setBitmap(kBlockBitmapCsumLo, kBlockBitmapCsumHi, bitmap, length);
}

bool Ext2Desc::checkBlockBitmapChecksum(const void* bitmap, size_t length) const
{
    return checkBitmap(kBlockBitmapCsumLo, kBlockBitmapCsumHi, bitmap, length);
}

void Ext2Desc::setInodeBitmapChecksum(const void* bitmap, size_t length)
{
    setBitmap(kInodeBitmapCsumLo, kInodeBitmapCsumHi, bitmap, length);
}

bool Ext2Desc::checkInodeBitmapChecksum(const void* bitmap, size_t length) const
{
    return checkBitmap(kInodeBitmapCsumLo, kInodeBitmapCsumHi, bitmap, length);
}

// Kind 1 skips the checksum field by covering bytes 0-29 and 32 on; kind 2
// covers every byte with the field zeroed.
uint16_t Ext2Desc::computeChecksum() const
{
    unsigned char groupBytes[4];
    // The group number is hashed first, as 4 little-endian bytes, so equal descriptors in
    // different groups get different checksums.
    writeLe32(groupBytes, group);
    if (kind == kExt2DescGdtCsum) {
        // The CRC-16 starts from the low 16 bits of the seed.
        uint16_t crc = crc16Update((uint16_t)seed, groupBytes, 4);
        crc = crc16Update(crc, bytes, kChecksum);
        // A 32-byte descriptor ends at 32, so nothing follows the field.
        if (size > 32)
            crc = crc16Update(crc, bytes + 32, size - 32);
        return crc;
    }
    if (kind == kExt2DescMetadataCsum) {
        // The field is zeroed in the bytes and put back after hashing, so they end unchanged
        // although they are written during the call.
        unsigned char saved[2] = { bytes[kChecksum], bytes[kChecksum + 1] };
        bytes[kChecksum] = 0;
        bytes[kChecksum + 1] = 0;
        uint32_t crc = crc32cUpdate(seed, groupBytes, 4);
        crc = crc32cUpdate(crc, bytes, size);
        bytes[kChecksum] = saved[0];
        bytes[kChecksum + 1] = saved[1];
        // Only the low 16 bits of the CRC-32C are kept, the width of the field.
        return (uint16_t)crc;
    }
    return 0;
}

void Ext2Desc::updateChecksum()
{
    // Needed after every change to the descriptor's bytes, flag changes included, or checkChecksum
    // fails on the next read.
    if (kind != kExt2DescNoChecksum)
        writeLe16(bytes + kChecksum, computeChecksum());
}

bool Ext2Desc::checkChecksum() const
{
    return kind == kExt2DescNoChecksum || readLe16(bytes + kChecksum) == computeChecksum();
}

void Ext2Desc::clear()
{
    // With the flag word now 0, both cached booleans read as initialised for every kind; the
    // checksum is not recomputed.
    memset(bytes, 0, size);
    refreshFlags();
}
