// FAT_DirEntry.cpp -- FAT directory entries.
#include "filesystems/fat/FAT_DirEntry.h"

// Keeps where the short entry lies on disk, its key and its first slot, besides the base fields.
FAT_DirEntry::FAT_DirEntry(uint64_t firstCluster, uint64_t size_, uint64_t modificationTime_,
                           T_FileType type_, const IO_FileRights& rights_, const char* name_,
                           int longName_, uint64_t key_, uint64_t sector_, uint32_t offset_,
                           uint32_t firstSlot_)
    : IO_DirEntry(firstCluster, size_, modificationTime_, type_, rights_, name_, longName_),
      key(key_), sector(sector_), offset(offset_), firstSlot(firstSlot_)
{
}

FAT_DirEntry::FAT_DirEntry(const FAT_DirEntry& other)
    : IO_DirEntry(other), key(other.key), sector(other.sector), offset(other.offset),
      firstSlot(other.firstSlot)
{
}

// Returns a new copy that the caller owns.
IO_DirEntry* FAT_DirEntry::clone() const
{
    return new FAT_DirEntry(*this);
}

// Returns the key, not the first cluster, so the entry keeps its name while the file has no
// cluster.
uint64_t FAT_DirEntry::getIdentifier() const
{
    return key;
}
