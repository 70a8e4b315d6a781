// Ext2Extent.cpp -- extent-node fields and the node checksum.
#include "filesystems/ext2/Ext2Extent.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ext2/Ext2Crc.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

// Header layout, all little-endian: magic at byte 0, entry count at 2, maximum entries at 4, depth
// at 6, and a 32-bit generation at 8.
uint16_t Ext2ExtentHeader::getMagic() const { return readLe16(raw); }
uint16_t Ext2ExtentHeader::getEntries() const { return readLe16(raw + 2); }
uint16_t Ext2ExtentHeader::getMaxEntries() const { return readLe16(raw + 4); }
uint16_t Ext2ExtentHeader::getDepth() const { return readLe16(raw + 6); }
void Ext2ExtentHeader::setMagic(uint16_t value) { writeLe16(raw, value); }
void Ext2ExtentHeader::setEntries(uint16_t value) { writeLe16(raw + 2, value); }
void Ext2ExtentHeader::setMaxEntries(uint16_t value) { writeLe16(raw + 4, value); }
void Ext2ExtentHeader::setDepth(uint16_t value) { writeLe16(raw + 6, value); }
void Ext2ExtentHeader::setGeneration(uint32_t value) { writeLe32(raw + 8, value); }

uint32_t Ext2ExtentIndex::getFirstBlock() const { return readLe32(raw); }

uint64_t Ext2ExtentIndex::getChild() const
{
    // The child block is 48 bits, with the low 32 bits at byte 4 and the high 16 at byte 8; for
    // example, 0x12345678 with a high word of 0x0001 gives 0x112345678.
    return readLe32(raw + 4) | (uint64_t)readLe16(raw + 8) << 32;
}

void Ext2ExtentIndex::setFirstBlock(uint32_t block) { writeLe32(raw, block); }

void Ext2ExtentIndex::setChild(uint64_t block)
{
    writeLe32(raw + 4, (uint32_t)block);
    writeLe16(raw + 8, (uint16_t)(block >> 32));
    writeLe16(raw + 10, 0);
}

uint32_t Ext2Extent::getFirstBlock() const { return readLe32(raw); }

uint32_t Ext2Extent::getLength() const
{
    uint32_t stored = readLe16(raw + 4);
    // A stored 0x8005 reads as 5 uninitialised blocks, and 0x8000 reads as 32768 initialised
    // blocks, because only values strictly above 0x8000 are reduced.
    return stored > kExt2ExtentMaxInitialised ? stored - kExt2ExtentMaxInitialised : stored;
}

bool Ext2Extent::isUninitialised() const
{
    return readLe16(raw + 4) > kExt2ExtentMaxInitialised;
}

uint64_t Ext2Extent::getStart() const
{
    // In an extent the halves of the start block lie the other way from an index's child: the high
    // 16 bits are at byte 6 and the low 32 bits at byte 8.
    return readLe32(raw + 8) | (uint64_t)readLe16(raw + 6) << 32;
}

void Ext2Extent::setFirstBlock(uint32_t block) { writeLe32(raw, block); }

void Ext2Extent::setLength(uint32_t length, bool uninitialised)
{
    // An uninitialised length is stored with 0x8000 added, so 5 blocks is written as 0x8005, which
    // getLength and isUninitialised decode again.
    writeLe16(raw + 4, (uint16_t)(uninitialised ? length + kExt2ExtentMaxInitialised : length));
}

void Ext2Extent::setStart(uint64_t block)
{
    writeLe32(raw + 8, (uint32_t)block);
    writeLe16(raw + 6, (uint16_t)(block >> 32));
}

uint32_t ext2ExtentMaxEntries(uint32_t size)
{
    // The guard keeps size - 12 from wrapping around as an unsigned value for sizes under 12; a
    // size of 12 would give 0 in any case.
    if (size < 13)
        return 0;
    // For example, the 60-byte root gives (60 - 12) / 12 = 4 entries, and a 4096-byte block gives
    // 4084 / 12 = 340.
    uint32_t n = (size - 12) / 12;
    return n > 0xFFFF ? 0xFFFF : n;
}

void ext2InitExtentRoot(unsigned char* iBlock)
{
    // Clearing all 60 bytes means no stale block-map words are left behind the new header to be
    // read later as entries.
    memset(iBlock, 0, kExt2ExtentRootSize);
    Ext2ExtentHeader* header = reinterpret_cast<Ext2ExtentHeader*>(iBlock);
    header->setMagic(kExt2ExtentMagic);
    header->setEntries(0);
    header->setMaxEntries((uint16_t)ext2ExtentMaxEntries(kExt2ExtentRootSize));
    header->setDepth(0);
    header->setGeneration(0);
}

Ext2ExtentBuffer::Ext2ExtentBuffer(uint32_t nodeSize)
    : node(static_cast<unsigned char*>(allocMemory(nodeSize))), size(nodeSize), owned(true)
{
    // The new node starts zeroed, so its magic and entry count read 0 until a caller writes a
    // header.
    memset(node, 0, nodeSize);
}

Ext2ExtentBuffer::Ext2ExtentBuffer(unsigned char* memory, uint32_t nodeSize)
    : node(memory), size(nodeSize), owned(false)
{
}

Ext2ExtentBuffer::~Ext2ExtentBuffer()
{
    // Only a node allocated by the first constructor is freed; a borrowed i_block stays with the
    // inode that owns it.
    if (owned)
        free(node);
}

Ext2ExtentIndex* Ext2ExtentBuffer::getIndex(uint32_t n) const
{
    // Entry n follows the 12-byte header at byte 12 * (n + 1), so entry 0 is at byte 12. Indexes
    // and extents share these slots, and the node's depth decides which reading applies. Callers
    // keep n below the header's maximum.
    return reinterpret_cast<Ext2ExtentIndex*>(node + kExt2ExtentEntrySize * (n + 1));
}

Ext2Extent* Ext2ExtentBuffer::getExtent(uint32_t n) const
{
    return reinterpret_cast<Ext2Extent*>(node + kExt2ExtentEntrySize * (n + 1));
}

// The tail follows the declared maximum of entries, as the kernel places
// it, not the node's room: a node that declares fewer entries keeps its
// checksum right after them. 0 when the declared maximum leaves no room
// for it (a damaged header).
uint32_t Ext2ExtentBuffer::tailOffset() const
{
    // For example, a 4096-byte block declaring 340 entries gives 12 * 341 = 4092, and 4092 + 4 =
    // 4096 still fits, so the tail sits at byte 4092.
    uint32_t offset = kExt2ExtentEntrySize * (1u + getHeader()->getMaxEntries());
    return offset + 4 <= size ? offset : 0;
}

bool Ext2ExtentBuffer::hasChecksumTail() const
{
    // 1024 % 12 = 4, 2048 % 12 = 8 and 4096 % 12 = 4, so these sizes have tail room, while 60 % 12
    // = 0 leaves the root without any.
    return size % kExt2ExtentEntrySize >= 4;
}

uint32_t Ext2ExtentBuffer::computeChecksum(uint32_t inodeSeed) const
{
    uint32_t offset = hasChecksumTail() ? tailOffset() : 0;
    if (offset == 0)
        return 0;
    // The CRC32C starts from the inode's seed and covers every byte before the tail, so the tail
    // itself is not part of the sum.
    return crc32cUpdate(inodeSeed, node, offset);
}

void Ext2ExtentBuffer::updateChecksum(uint32_t inodeSeed)
{
    uint32_t offset = hasChecksumTail() ? tailOffset() : 0;
    // When there is no tail room nothing is written, so a root or a damaged header never has bytes
    // past its entries overwritten.
    if (offset != 0)
        writeLe32(node + offset, computeChecksum(inodeSeed));
}

bool Ext2ExtentBuffer::checkChecksum(uint32_t inodeSeed) const
{
    // A node without tail room cannot carry a checksum, so it passes; only a block node is checked
    // against its stored tail.
    if (!hasChecksumTail())
        return true;
    uint32_t offset = tailOffset();
    return offset != 0 && readLe32(node + offset) == computeChecksum(inodeSeed);
}
