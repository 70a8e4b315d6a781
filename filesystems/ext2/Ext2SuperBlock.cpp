// Ext2SuperBlock.cpp -- geometry, validation, copy layout and checksum of
// the ext2/3/4 superblock.
#include "filesystems/ext2/Ext2SuperBlock.h"

#include <cstring>

#include "filesystems/ext2/Ext2Crc.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

// Divides base out while it divides: 25 and 5 go 25, 5, 1, so true; 15 and 3 leave 5, so false.
// The test below 2 keeps n = 0 and base 0 or 1 out of the loop.
bool ext2IsPowerOf(uint64_t n, uint64_t base)
{
    if (n < 2 || base < 2)
        return true;
    while (n % base == 0)
        n /= base;
    return n == 1;
}

// Seeded with 0xFFFFFFFF and run over the bytes before the s_checksum field only.
uint32_t ext2SuperBlockChecksum(const unsigned char* bytes)
{
    return crc32cUpdate(0xFFFFFFFFu, bytes, kSbChecksum);
}

void Ext2SuperBlock::clear()
{
    memset(bytes, 0, sizeof(bytes));
}

void Ext2SuperBlock::assign(const Ext2SuperBlock& other)
{
    memcpy(bytes, other.bytes, sizeof(bytes));
}

void Ext2SuperBlock::assignBytes(const unsigned char* source)
{
    memcpy(bytes, source, sizeof(bytes));
}

uint32_t Ext2SuperBlock::get32(unsigned offset) const
{
    return readLe32(bytes + offset);
}

uint16_t Ext2SuperBlock::get16(unsigned offset) const
{
    return readLe16(bytes + offset);
}

void Ext2SuperBlock::set32(unsigned offset, uint32_t value)
{
    writeLe32(bytes + offset, value);
}

void Ext2SuperBlock::set16(unsigned offset, uint16_t value)
{
    writeLe16(bytes + offset, value);
}

// The three block counts share one rule: the hi word counts only with
// 64BIT, and without it a setter keeps the low 32 bits.
static uint64_t getCount(const Ext2SuperBlock& sb, unsigned lo, unsigned hi)
{
    // Without 64BIT a non-zero hi word is ignored.
    uint64_t value = sb.get32(lo);
    if (sb.hasIncompat(kExt2Incompat64Bit))
        value |= (uint64_t)sb.get32(hi) << 32;
    return value;
}

static void setCount(Ext2SuperBlock& sb, unsigned lo, unsigned hi, uint64_t value)
{
    // Without 64BIT the high bits of value are dropped and the stored hi word is left as it was.
    sb.set32(lo, (uint32_t)value);
    if (sb.hasIncompat(kExt2Incompat64Bit))
        sb.set32(hi, (uint32_t)(value >> 32));
}

uint64_t Ext2SuperBlock::getBlockCount() const
{
    return getCount(*this, kSbBlocksCountLo, kSbBlocksCountHi);
}

uint64_t Ext2SuperBlock::getFreeBlockCount() const
{
    return getCount(*this, kSbFreeBlocksLo, kSbFreeBlocksHi);
}

uint64_t Ext2SuperBlock::getReservedBlockCount() const
{
    return getCount(*this, kSbReservedBlocksLo, kSbReservedBlocksHi);
}

void Ext2SuperBlock::setBlockCount(uint64_t n)
{
    setCount(*this, kSbBlocksCountLo, kSbBlocksCountHi, n);
}

void Ext2SuperBlock::setFreeBlockCount(uint64_t n)
{
    setCount(*this, kSbFreeBlocksLo, kSbFreeBlocksHi, n);
}

void Ext2SuperBlock::setReservedBlockCount(uint64_t n)
{
    setCount(*this, kSbReservedBlocksLo, kSbReservedBlocksHi, n);
}

uint32_t Ext2SuperBlock::getFirstInode() const
{
    return isDynamic() ? get32(kSbFirstInode) : 11;
}

uint32_t Ext2SuperBlock::getInodeSize() const
{
    return isDynamic() ? get16(kSbInodeSize) : 128;
}

uint32_t Ext2SuperBlock::getDescriptorSize() const
{
    // With 64BIT, s_desc_size is returned as stored and may be 0; getDescriptorsPerBlock and the
    // validation test for that.
    return hasIncompat(kExt2Incompat64Bit) ? get16(kSbDescSize) : 32;
}

uint64_t Ext2SuperBlock::getGroupCount() const
{
    // The blocks past the first data block, divided by blocks per group and rounded up: 8193
    // blocks, first 1, 8192 per group gives 1 group; 8194 gives 2. It is 0 when there are no
    // blocks per group or no blocks past the first.
    uint64_t perGroup = getBlocksPerGroup();
    uint64_t count = getBlockCount();
    uint64_t first = getFirstDataBlock();
    if (perGroup == 0 || count <= first)
        return 0;
    return (count - first + perGroup - 1) / perGroup;
}

uint64_t Ext2SuperBlock::getGroupFirstBlock(uint64_t group) const
{
    // Group 2 with 8192 per group and first data block 1 starts at 16385.
    return group * getBlocksPerGroup() + getFirstDataBlock();
}

uint32_t Ext2SuperBlock::getDescriptorsPerBlock() const
{
    uint32_t size = getDescriptorSize();
    return size == 0 ? 0 : getBlockSize() / size;
}

uint64_t Ext2SuperBlock::getDescriptorBlockCount() const
{
    uint64_t perBlock = getDescriptorsPerBlock();
    if (perBlock == 0)
        return 0;
    // Rounded up: 100 groups at 32 descriptors per block need 4 blocks.
    return (getGroupCount() + perBlock - 1) / perBlock;
}

uint64_t Ext2SuperBlock::getClassicDescriptorBlocks() const
{
    uint64_t all = getDescriptorBlockCount();
    // With META_BG only the blocks before s_first_meta_bg follow the copy, capped at the total: 10
    // blocks and a first meta group of 3 give 3. A first meta group of 0 still gives 1.
    if (!hasIncompat(kExt2IncompatMetaBg))
        return all;
    uint64_t firstMeta = get32(kSbFirstMetaBg);
    if (firstMeta == 0)
        return 1;
    return firstMeta < all ? firstMeta : all;
}

uint64_t Ext2SuperBlock::getInodeTableBlocks() const
{
    // Rounded up: 2048 inodes of 256 bytes in 4096-byte blocks take 128 blocks.
    uint64_t bytesPerTable = (uint64_t)getInodesPerGroup() * getInodeSize();
    uint32_t blockSize = getBlockSize();
    return (bytesPerTable + blockSize - 1) / blockSize;
}

Ext2SuperBlock::T_SectorsPerBlock Ext2SuperBlock::sectorsPerBlock(const Support_Bloc* support) const
{
    // A zero sector size leaves {0, 0}.
    T_SectorsPerBlock result = { 0, 0 };
    uint32_t sectorSize = support->getSectorSize();
    if (sectorSize != 0) {
        result.quotient = getBlockSize() / sectorSize;
        result.remainder = getBlockSize() % sectorSize;
    }
    return result;
}

bool Ext2SuperBlock::isListedBackupGroup(uint64_t group) const
{
    // Group 0 is never a listed backup, so zeroed s_backup_bgs slots match no group.
    if (group == 0)
        return false;
    return group == get32(kSbBackupBgs) || group == get32(kSbBackupBgs + 4);
}

bool Ext2SuperBlock::hasSuperBlockCopy(uint64_t group) const
{
    // Rev 0 puts a copy in every group. SPARSE_SUPER2 is tested first and wins over SPARSE_SUPER,
    // under which only groups 0, 1 and the powers of 3, 5 and 7 have one: 9, 25 and 49 do, 6 does
    // not.
    if (!isDynamic())
        return true;
    if (hasCompat(kExt2CompatSparseSuper2))
        return group == 0 || isListedBackupGroup(group);
    if (hasRoCompat(kExt2RoCompatSparseSuper))
        return group <= 1 || ext2IsPowerOf(group, 3) || ext2IsPowerOf(group, 5) ||
               ext2IsPowerOf(group, 7);
    return true;
}

bool Ext2SuperBlock::getGroupLayout(uint64_t group, T_GroupLayout* layout) const
{
    uint64_t perBlock = getDescriptorsPerBlock();
    bool copy = hasSuperBlockCopy(group);
    bool result;
    // With 32 descriptors per block, group 65 is in meta group 2 with first index 64; groups 64,
    // 65 and 95 keep its block, so 65 returns true.
    if (perBlock != 0 && hasIncompat(kExt2IncompatMetaBg) && group / perBlock >= get32(kSbFirstMetaBg)) {
        // A meta group keeps its own one descriptor block in its first,
        // second and last group.
        uint64_t meta = group / perBlock;
        layout->descriptorBlockCount = 1;
        layout->firstDescriptorIndex = meta * perBlock;
        result = group % perBlock < 2 || group + 1 == (meta + 1) * perBlock;
    } else {
        layout->descriptorBlockCount = (uint32_t)getClassicDescriptorBlocks();
        layout->firstDescriptorIndex = 0;
        result = copy;
    }
    // Reserved GDT blocks count only with RESIZE_INODE.
    layout->reservedDescriptorBlocks = hasCompat(kExt2CompatResizeInode) ? get16(kSbReservedGdtBlocks) : 0;
    // The descriptors follow the group's first block when it holds a superblock copy, else they
    // start at it; in a meta group too the copy test decides.
    layout->firstDescriptorBlock = getGroupFirstBlock(group) + (copy ? 1 : 0);
    // Classic, 32 per block in 4 blocks: indexes 0 to 127.
    layout->lastDescriptorIndex = layout->firstDescriptorIndex + perBlock * layout->descriptorBlockCount - 1;
    return result;
}

bool Ext2SuperBlock::isValidGeometry(uint32_t sectorSize) const
{
    if (get16(kSbMagic) != kExt2Magic)
        return false;
    uint32_t logBlock = get32(kSbLogBlockSize);
    // logBlock is tested before getBlockSize shifts by it, so the shift is at most 6 and the block
    // size at most 64 KiB.
    if (logBlock > 6 || sectorSize == 0 || getBlockSize() % sectorSize != 0)
        return false;
    // Cluster size must equal block size, and clusters per group must equal blocks per group.
    if (get32(kSbLogClusterSize) != logBlock)
        return false;
    uint32_t blockSize = getBlockSize();
    uint32_t perGroup = getBlocksPerGroup();
    // Each per-group count is a multiple of 8 whose bitmap fits one block: 4096-byte blocks allow
    // at most 32768.
    if (perGroup != get32(kSbClustersPerGroup) || perGroup == 0 || perGroup % 8 != 0 ||
        (perGroup + 7) / 8 > blockSize)
        return false;
    uint32_t inodesPerGroup = getInodesPerGroup();
    if (inodesPerGroup == 0 || inodesPerGroup % 8 != 0 || (inodesPerGroup + 7) / 8 > blockSize)
        return false;
    uint64_t groups = getGroupCount();
    if (getFirstDataBlock() >= getBlockCount() || groups > 0xFFFFFFFFu)
        return false;
    // The inode count must match inodes per group times groups exactly.
    return (uint64_t)getInodeCount() == (uint64_t)inodesPerGroup * groups;
}

static bool isPowerOfTwo(uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// The revision-1 tests: inode size, resize-inode, descriptor size, the two
// checksum kinds and the creator's limits.
static bool isValidRevision1(const Ext2SuperBlock& sb)
{
    // Only revision exactly 1 passes; higher ones are rejected.
    if (sb.getRevision() != 1)
        return false;
    uint32_t blockSize = sb.getBlockSize();
    uint32_t inodeSize = sb.get16(kSbInodeSize);
    // Allows 128, or a power of two of at least 256 that divides the block size.
    if ((inodeSize != 128 && inodeSize <= 131) || !isPowerOfTwo(inodeSize) || blockSize % inodeSize != 0)
        return false;
    uint32_t incompat = sb.getIncompat();
    uint32_t roCompat = sb.getRoCompat();
    if (sb.getCompat() & kExt2CompatResizeInode) {
        // RESIZE_INODE needs SPARSE_SUPER and no META_BG, and with 64BIT a block count that fits
        // 32 bits.
        if (!(roCompat & kExt2RoCompatSparseSuper) || (incompat & kExt2IncompatMetaBg))
            return false;
        if ((incompat & kExt2Incompat64Bit) && sb.getBlockCount() > 0xFFFFFFFFu)
            return false;
    }
    if (incompat & kExt2Incompat64Bit) {
        uint32_t descSize = sb.get16(kSbDescSize);
        // A descriptor size from 64 to 1024 that is a power of two.
        if (descSize < 64 || descSize > 1024 || !isPowerOfTwo(descSize))
            return false;
    }
    bool metadataCsum = (roCompat & kExt2RoCompatMetadataCsum) != 0;
    // GDT_CSUM and METADATA_CSUM exclude each other, and CSUM_SEED needs METADATA_CSUM.
    if ((roCompat & kExt2RoCompatGdtCsum) && metadataCsum)
        return false;
    if ((incompat & kExt2IncompatCsumSeed) && !metadataCsum)
        return false;
    uint32_t creator = sb.getCreatorOs();
    // Only a Linux creator may use METADATA_CSUM, and then its checksum type byte must be 1.
    if (creator == kExt2CreatorLinux) {
        if (metadataCsum && sb.bytes[kSbChecksumType] != 1)
            return false;
    } else if (metadataCsum) {
        return false;
    }
    // The mask holds FILETYPE and 64BIT in the incompat half and HUGE_FILE in the ro_compat half.
    if (creator == kExt2CreatorHurd && (sb.getFeatures64() & 0x800000082ull) != 0)
        return false;
    return true;
}

// Every test must pass:
//  1-7 the geometry (isValidGeometry), with the support's sector size;
//  8   rev 0: no feature bit at all, and a block size multiple of 128;
//  9   rev >= 1: isValidRevision1;
//  10  whole descriptors per block, descriptor blocks below 4 GiB;
//  11  the volume fits on the support.
bool Ext2SuperBlock::isValid(const Support_Bloc* support) const
{
    if (!isValidLayout(support->getSectorSize()))
        return false;
    // Compared by division: block count x block size may pass 2^64.
    uint64_t supportBytes = (uint64_t)support->getSectorSize() * support->getSectorCount();
    // 512-byte sectors times 2^21 sectors are 1 GiB, which holds at most 262144 blocks of 4096
    // bytes.
    return getBlockCount() <= supportBytes / getBlockSize();
}

bool Ext2SuperBlock::isValidLayout(uint32_t sectorSize) const
{
    if (!isValidGeometry(sectorSize))
        return false;
    uint32_t blockSize = getBlockSize();
    if (getRevision() == 0) {
        // A rev-0 volume has no feature fields in use, so any set bit rejects it.
        if (getCompat() != 0 || getIncompat() != 0 || getRoCompat() != 0 || blockSize % 128 != 0)
            return false;
    } else if (!isValidRevision1(*this)) {
        return false;
    }
    uint32_t descSize = getDescriptorSize();
    if (descSize == 0 || blockSize % descSize != 0)
        return false;
    // The bytes of all descriptor blocks must fit 32 bits.
    return getDescriptorBlockCount() * blockSize <= 0xFFFFFFFFull;
}

uint32_t Ext2SuperBlock::checksumSeed() const
{
    // Without CSUM_SEED the seed is the CRC-32C of the 16-byte UUID, seeded with 0xFFFFFFFF.
    if (hasIncompat(kExt2IncompatCsumSeed))
        return get32(kSbChecksumSeed);
    return crc32cUpdate(0xFFFFFFFFu, bytes + kSbUuid, 16);
}

void Ext2SuperBlock::updateChecksum()
{
    // Without metadata checksums s_checksum is left as it is.
    if (hasMetadataChecksums())
        set32(kSbChecksum, ext2SuperBlockChecksum(bytes));
}

bool Ext2SuperBlock::checkChecksum() const
{
    if (!hasMetadataChecksums())
        return true;
    return get32(kSbChecksum) == ext2SuperBlockChecksum(bytes);
}
