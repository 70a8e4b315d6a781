// Ext2InodeInline.cpp -- inline data: the first 60 bytes in i_block, the
// rest as the value of the "data" attribute (name index 7) in the
// inode's extended-attribute area.
//
// The area starts at 128 + i_extra_isize with the magic 0xEA020000; the
// entries follow it from B = 132 + i_extra_isize, each 16 bytes plus its
// name rounded up to 4, and a zero u32 ends them. Values are packed
// downwards from the end of the inode; their offsets count from B.
#include "filesystems/ext2/Ext2Inode.h"

#include <cstring>

#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "imaging/streams/LittleEndian.h"

namespace {

enum : uint32_t { kAttributeMagic = 0xEA020000u, kDataNameIndex = 7 };

// Fields of one entry, from its start.
enum {
    kEntryNameLength = 0,
    kEntryNameIndex = 1,
    kEntryValueOffset = 2,
    kEntryValueInode = 4,
    kEntryValueSize = 8,
    kEntryName = 16
};

uint32_t roundUp4(uint32_t n)
{
    return (n + 3) & ~3u;
}

uint32_t entryLength(const unsigned char* entry)
{
    return roundUp4(kEntryName + entry[kEntryNameLength]);
}

}  // namespace

uint32_t Ext2Inode::firstEntryOffset() const
{
    return 132 + getExtraSize();
}

// The walk checks every step against the inode's end L, so a damaged area
// can neither lead it out of the bytes nor loop: each entry moves it on by
// 16 bytes at least. It fails when the entry list would run into the
// lowest value.
int Ext2Inode::findInlineData(const Ext2SuperBlock& sb)
{
    if (!(getFlags() & kExt2InodeInlineData) || number < sb.getFirstInode() || rawSize <= 131 ||
        getExtraSize() == 0)
        return 0;
    uint32_t end = rawSize;
    uint32_t first = firstEntryOffset();
    if (first > end || readLe32(raw + first - 4) != kAttributeMagic)
        return 0;
    uint32_t lowestValue = end - first;
    uint32_t x = first;
    bool found = false;
    uint32_t dataSize = 0;
    for (;;) {
        if (x + 4 > end)
            return kExt2AttributeDefinition;
        if (readLe32(raw + x) == 0)
            break;
        uint32_t nameLength = raw[x + kEntryNameLength];
        if (x + kEntryName > end || x + kEntryName + nameLength > end)
            return kExt2AttributeDefinition;
        if (readLe32(raw + x + kEntryValueInode) != 0)
            return kExt2AttributeDefinition;
        uint32_t valueOffset = readLe16(raw + x + kEntryValueOffset);
        uint32_t valueSize = readLe32(raw + x + kEntryValueSize);
        if (valueSize != 0) {
            if ((uint64_t)first + valueOffset >= end || (uint64_t)first + valueOffset + valueSize > end)
                return kExt2AttributeDefinition;
            if (valueOffset < lowestValue)
                lowestValue = valueOffset;
        }
        if (!found && raw[x + kEntryNameIndex] == kDataNameIndex && nameLength == 4 &&
            memcmp(raw + x + kEntryName, "data", 4) == 0) {
            found = true;
            inlineEntryOffset = (uint16_t)x;
            dataSize = valueSize;
        }
        x += roundUp4(kEntryName + nameLength);
    }
    if (x + 4 > first + lowestValue)
        return kExt2AttributeDefinition;
    if (found) {
        inlineSize = (uint16_t)(dataSize + kExt2InodeBlockSize);
        inlineCapacity = kExt2InodeBlockSize + roundUp4(dataSize) + (first + lowestValue - (x + 4));
    }
    return 0;
}

// The lowest offset of a non-empty value, or the end of the area when
// there is none.
uint32_t Ext2Inode::lowestValueOffset() const
{
    uint32_t first = firstEntryOffset();
    uint32_t lowest = rawSize - first;
    for (uint32_t x = first; x + 4 <= rawSize && readLe32(raw + x) != 0; x += entryLength(raw + x)) {
        if (readLe32(raw + x + kEntryValueSize) != 0) {
            uint32_t offset = readLe16(raw + x + kEntryValueOffset);
            if (offset < lowest)
                lowest = offset;
        }
    }
    return lowest;
}

bool Ext2Inode::readInlineData(void* buffer, uint32_t length) const
{
    if (inlineEntryOffset == 0 || inlineSize < length)
        return false;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint32_t head = length < (uint32_t)kExt2InodeBlockSize ? length : (uint32_t)kExt2InodeBlockSize;
    memcpy(out, getBlock(), head);
    if (length > head) {
        const unsigned char* entry = raw + inlineEntryOffset;
        memcpy(out + head, raw + firstEntryOffset() + readLe16(entry + kEntryValueOffset), length - head);
    }
    return true;
}

bool Ext2Inode::writeInlineData(const void* bytes, uint32_t length)
{
    if (inlineEntryOffset == 0 || inlineCapacity < length || bytes == nullptr) {
        removeInlineData(false);
        return false;
    }
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    uint32_t head = length < (uint32_t)kExt2InodeBlockSize ? length : (uint32_t)kExt2InodeBlockSize;
    uint32_t valueLength = length - head;
    uint32_t space = roundUp4(kExt2InodeBlockSize + valueLength);
    if (space != roundUp4(inlineSize)) {
        // A value of another size moves: the old one leaves the packed
        // values and the new one goes just below the lowest of them.
        uint16_t entry = inlineEntryOffset;
        removeInlineData(true);
        uint32_t offset = readLe16(raw + entry + kEntryValueOffset) - roundUp4(valueLength);
        writeLe16(raw + entry + kEntryValueOffset, (uint16_t)offset);
    }
    // After the move, which clears i_block.
    memset(getBlock(), 0, kExt2InodeBlockSize);
    memcpy(getBlock(), in, head);
    unsigned char* entry = raw + inlineEntryOffset;
    writeLe32(entry + kEntryValueSize, valueLength);
    unsigned char* value = raw + firstEntryOffset() + readLe16(entry + kEntryValueOffset);
    memcpy(value, in + head, valueLength);
    memset(value + valueLength, 0, roundUp4(valueLength) - valueLength);
    inlineSize = (uint16_t)(valueLength + kExt2InodeBlockSize);
    return true;
}

void Ext2Inode::removeInlineData(bool keepEntry)
{
    if (inlineEntryOffset != 0) {
        uint32_t first = firstEntryOffset();
        unsigned char* entry = raw + inlineEntryOffset;
        uint32_t valueOffset = readLe16(entry + kEntryValueOffset);
        uint32_t room = roundUp4(readLe32(entry + kEntryValueSize));
        if (room != 0) {
            // The values below this one move up over it.
            uint32_t lowest = lowestValueOffset();
            memmove(raw + first + lowest + room, raw + first + lowest, valueOffset - lowest);
            memset(raw + first + lowest, 0, room);
            for (uint32_t x = first; x + 4 <= rawSize && readLe32(raw + x) != 0; x += entryLength(raw + x)) {
                uint32_t offset = readLe16(raw + x + kEntryValueOffset);
                if (raw + x != entry && readLe32(raw + x + kEntryValueSize) != 0 && offset < valueOffset)
                    writeLe16(raw + x + kEntryValueOffset, (uint16_t)(offset + room));
            }
            writeLe32(entry + kEntryValueSize, 0);
        }
        if (keepEntry) {
            writeLe16(entry + kEntryValueOffset, (uint16_t)lowestValueOffset());
        } else {
            uint32_t length = entryLength(entry);
            uint32_t listEnd = inlineEntryOffset;
            while (listEnd + 4 <= rawSize && readLe32(raw + listEnd) != 0)
                listEnd += entryLength(raw + listEnd);
            memmove(entry, entry + length, listEnd - inlineEntryOffset - length);
            memset(raw + listEnd - length, 0, length);
            setFlags(getFlags() & ~kExt2InodeInlineData);
            if (readLe32(raw + first) == 0)
                writeLe32(raw + first - 4, 0);
            inlineEntryOffset = 0;
            inlineCapacity = 0;
        }
    }
    inlineSize = 0;
    memset(getBlock(), 0, kExt2InodeBlockSize);
}
