// Ext2FileMode.h -- the file type of an ext2 inode's mode and back.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_FILE_MODE_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_FILE_MODE_H

#include <cstdint>

#include "imaging/io/IO_DirEntry.h"

// The type nibble of i_mode.
enum Ext2ModeType : uint16_t {
    kExt2ModeTypeMask = 0xF000,
    kExt2ModeFifo = 0x1000,
    kExt2ModeCharDevice = 0x2000,
    kExt2ModeDirectory = 0x4000,
    kExt2ModeBlockDevice = 0x6000,
    kExt2ModeRegular = 0x8000,
    kExt2ModeSymLink = 0xA000,
    kExt2ModeSocket = 0xC000
};

// Any unknown nibble gives kFileOther.
IO_DirEntry::T_FileType ext2ModeToFileType(uint16_t mode);
// The type nibble of types 0-6; 0 above.
uint16_t ext2FileTypeToMode(IO_DirEntry::T_FileType type);

#endif
