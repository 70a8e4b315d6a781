// FAT_DirEntry.h -- one entry of a FAT directory: the short 8.3 entry, or
// the long-name twin listed just before it, with where it lies on disk.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_DIR_ENTRY_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_DIR_ENTRY_H

#include <cstdint>

#include "imaging/io/IO_DirEntry.h"

// identifier is the first cluster. The key, (directory identifier << 32)
// | slot of the short entry, names the entry in the driver's open-file
// table; both twins share it, and it stays while the file has no cluster.
// A ".." entry takes its first cluster in place of the directory
// identifier.
class FAT_DirEntry : public IO_DirEntry
{
public:
    FAT_DirEntry(uint64_t firstCluster, uint64_t size, uint64_t modificationTime, T_FileType type,
                 const IO_FileRights& rights, const char* name, int longName, uint64_t key,
                 uint64_t sector, uint32_t offset, uint32_t firstSlot);
    FAT_DirEntry(const FAT_DirEntry& other);

    IO_DirEntry* clone() const override;
    uint64_t getIdentifier() const override;

    // The slot of the short entry, from the key.
    uint32_t shortSlot() const { return (uint32_t)key; }

    uint64_t key;
    uint64_t sector;      // absolute sector of the short entry
    uint32_t offset;      // its byte offset in that sector
    uint32_t firstSlot;   // the short slot, or the first long-name slot of the twin
};

#endif
