// Ext2FileMode.cpp -- one table serves both directions.
#include "filesystems/ext2/Ext2FileMode.h"

// Each array position is a T_FileType value, so the order of this table must follow that
// enumeration from 0 to 6; both conversions depend on it.
static const uint16_t kModeOfType[] = {
    kExt2ModeRegular,      // kFileRegular
    kExt2ModeDirectory,    // kFileDirectory
    kExt2ModeSymLink,      // kFileSymLink
    kExt2ModeBlockDevice,  // kFileBlockDevice
    kExt2ModeCharDevice,   // kFileCharDevice
    kExt2ModeFifo,         // kFileFifo
    kExt2ModeSocket        // kFileSocket
};

const int kTypeCount = sizeof(kModeOfType) / sizeof(kModeOfType[0]);

IO_DirEntry::T_FileType ext2ModeToFileType(uint16_t mode)
{
    uint16_t nibble = mode & kExt2ModeTypeMask;
    // This is a linear search over the seven nibbles; a mode of 0 or an unlisted nibble such as
    // 0xE000 matches none of them and gives kFileOther.
    for (int type = 0; type < kTypeCount; type++)
        if (kModeOfType[type] == nibble)
            return static_cast<IO_DirEntry::T_FileType>(type);
    return IO_DirEntry::kFileOther;
}

uint16_t ext2FileTypeToMode(IO_DirEntry::T_FileType type)
{
    if ((int)type < 0 || (int)type >= kTypeCount)
        return 0;
    return kModeOfType[type];
}
