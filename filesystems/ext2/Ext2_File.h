// Ext2_File.h -- an open regular file of an ext2/3/4 volume: inline data,
// block maps and extent trees, extending writes, truncation, uninitialised
// extents, and the inode written back at flush.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_FILE_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_FILE_H

#include <cstdint>

#include "filesystems/driver/Fichier_Generique.h"
#include "filesystems/ext2/Ext2_Driver.h"

// Writes change memory and the data blocks only; the flush writes the
// map (indirect blocks or extent nodes) and then the inode, so the times
// change once per flush. entryDirty means the inode must be rewritten.
// An inline file holds its whole content in inlineBuffer; it leaves the
// inode for blocks when it outgrows inlineCapacity.
class Ext2_File : public Fichier_Generique
{
public:
    // Takes blocks, metadata and nodes over (metadata and nodes are null
    // for a read-only open). *failed is set when the inline data cannot be
    // read (0x20002).
    Ext2_File(Ext2_Driver* driver, unsigned openMode, uint64_t size, BlockList* blocks,
              const Ext2Inode& inode, Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes,
              bool* failed);
    ~Ext2_File() override;

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool truncate() override;
    bool flush() override;
    // Non-zero data over an uninitialised extent initialises the whole
    // extent on disk; over a hole, or in a block-mapped file, 0x20005.
    bool checkZeroData(const unsigned char* data, size_t length, uint32_t offsetInCluster,
                       uint64_t logicalCluster, uint64_t firstCluster, uint32_t clusterCount,
                       bool hole) override;

    // Empties the file in memory; a block file on a volume with extents
    // becomes extent-mapped.
    void resetContent();
    bool isInline() const { return inlineBuffer != nullptr; }

    uint64_t inodeNumber;
    unsigned char iBlock[kExt2InodeBlockSize];   // the map or extent root, or a fast link
    Ext2BlockNumbers* metadata;   // owned; may be null
    Ext2NodeBuffers* nodes;       // owned; may be null
    unsigned char* inlineBuffer;  // owned; null unless inline
    uint32_t inlineCapacity;
    uint32_t flags;               // i_flags as they will be written
    bool hasAcl;

protected:
    Ext2_Driver* ext2Driver() const;
    bool mayGrow() const;
    // The checks every extending write starts with: true when they settle
    // the write (refused, empty, or in place), *done then its result.
    bool settledBeforeGrowth(const void* data, size_t length, uint64_t* done);
    // The most blocks the file may hold; *sectorLimit the i_blocks limit.
    uint64_t blockLimit(uint64_t* sectorLimit) const;

private:
    uint64_t leaveInline(const void* data, size_t length);
    uint64_t writeBlocks(const void* data, size_t length);
    bool initialiseExtent(const unsigned char* data, size_t length, uint32_t offsetInBlock,
                          uint64_t logical, uint32_t blockCount);
};

#endif
