// Ext2_DirEntry.h -- one entry of an ext2 directory held in memory, and
// the on-disk record format it comes from.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_DIR_ENTRY_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_DIR_ENTRY_H

#include <cstdint>

#include "imaging/io/IO_DirEntry.h"

class Ext2_Driver;

// Record header: inode u32, rec_len u16, name length u8, file type u8.
enum { kExt2DirHeader = 8, kExt2DirTailSize = 12, kExt2DirTailType = 0xDE };

// 8 + n rounded up to 4.
uint32_t ext2DirRecordLength(uint32_t nameLength);
// Stored lengths carry bits 16-17 in their low bits; 0 and 0xFFFF mean a
// whole 64 KiB block.
uint32_t decodeRecLen(uint16_t stored, uint32_t blockSize);
uint16_t encodeRecLen(uint32_t length, uint32_t blockSize);
uint8_t ext2FileTypeFromEntryType(IO_DirEntry::T_FileType type);
// "." and ".." at the start of a directory block, ".." reaching its end.
void ext2WriteDotRecords(unsigned char* block, uint32_t self, uint32_t parent, uint32_t blockSize,
                         bool fileType);
// 1 to 255 bytes, no '/'.
bool isValidExt2Name(const char* name);

class Ext2_DirEntry
{
public:
    // name (escaped form) is copied.
    Ext2_DirEntry(uint64_t inode, Ext2_Driver* driver, const char* name, uint32_t fileType,
                  uint32_t block, uint32_t position, bool modified);
    Ext2_DirEntry(const Ext2_DirEntry&) = delete;
    Ext2_DirEntry& operator=(const Ext2_DirEntry&) = delete;
    virtual ~Ext2_DirEntry();
    void release();

    // The minimal record length of the on-disk name.
    uint32_t recordLength() const;
    // The on-disk bytes of the name (owned, NUL-terminated) and their count.
    char* diskName(uint32_t* length) const;
    // A new entry from the inode, or null with the driver's error set.
    IO_DirEntry* toDirEntry() const;

    uint64_t inode;
    Ext2_Driver* driver;   // not owned
    char* name;            // owned, escaped form
    uint32_t fileType;
    // Logical block of the directory; inline: 0 "." and "..", 1 the inode's
    // area, 2 the attribute part.
    uint32_t block;
    uint32_t position;
    uint8_t modified;      // rewrite the record at the next write-back
};

#endif
