// Ext2_Driver.h -- the ext2/3/4 filesystem driver (kind 5): mount under the
// feature policy, superblock and group descriptors, inodes, bitmaps and
// allocation, flush and the on-disk clean state. No journal code: a
// journalled volume is handled as ext2, one that needs recovery only read.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_DRIVER_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_DRIVER_H

#include <cstdint>

#include "foundation/AlignedBuffer.h"
#include "foundation/BitMap.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/ext2/Ext2Desc.h"
#include "filesystems/ext2/Ext2Inode.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "foundation/DeleteArray.h"

class IO_DriverCreateParam;

// The superblock and the descriptors live in memory for the whole mount;
// the bitmaps from the first allocation or free on. Until a flush writes
// them, the superblock on disk keeps the counts of the last flush
// (diskFreeBlocks, diskFreeInodes), so that it always matches the bitmaps
// on disk.
class Ext2_Driver : public Driver
{
public:
    // failed is set when the volume cannot be mounted (error code set);
    // the caller then releases the driver. param, when an
    // Ext2_DriverCreateParam, limits the descriptors trusted.
    Ext2_Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param, bool readOnly);
    ~Ext2_Driver() override;

    unsigned getCapabilities() override;
    const char* getLineSeparator() override;
    bool flush() override;
    uint64_t getFreeSize(const char* path) override;
    char* getVolumeName(const char* path) override;
    const char* getErrorText() override;

    Fichier_Driver* openFileById(uint64_t identifier, uint64_t size, unsigned mode, uint64_t key,
                                 IO_DirEntry::T_FileType type) override;
    Repertoire_Driver* openDirectoryById(uint64_t identifier) override;
    uint64_t getRootDirectoryId() override;
    // Runs outside [first data block, block count) fail with 0x50003 and
    // touch nothing.
    bool readClusters(uint64_t first, uint64_t count, void* buffer) override;
    bool writeClusters(uint64_t first, uint64_t count, const void* buffer) override;
    uint32_t getClusterSize() override;
    uint64_t getClusterCount() override;
    uint32_t allocateClusters(uint64_t& goal, uint32_t count, int mode) override;
    bool freeClusters(uint64_t first, uint64_t count) override;
    bool resetBadClusters() override;
    bool setVolumeDirty(bool dirty) override;

    // Switches LARGE_FILE on when set; answers whether it is (now) on.
    // Always false on revision 0.
    bool useLargeFiles(bool set);
    // Features that make the directory code follow ext4's rules.
    bool usesExt4Features() const;
    uint32_t getFirstInode() const;
    uint64_t getInodeGroup(uint64_t n) const;
    bool incrementUsedDirs(uint64_t group);
    bool decrementUsedDirs(uint64_t group);
    // Indirect blocks a block map of n data blocks needs.
    uint32_t countIndirectBlocks(uint64_t n) const;

    // Inodes. readInode answers a new record (the caller deletes it) or
    // null with the error set.
    Ext2Inode* readInode(uint64_t n);
    bool writeInode(const Ext2Inode& inode);
    bool initInodeTable(uint64_t group);
    bool allocateInode(uint64_t preferredGroup, uint64_t* number);
    bool freeInode(uint64_t n);
    bool unlinkInode(uint64_t n, bool* isDirectory);

    // Bitmaps: loaded once a mount (a failure leaves them absent, so the
    // volume is then only read), written back whole at the flush.
    bool loadBlockBitmap();
    bool loadInodeBitmap();
    bool readBlockBitmap(uint64_t group, unsigned char* buffer);
    bool readInodeBitmap(uint64_t group, unsigned char* buffer);
    bool writeBlockBitmap(uint64_t group, unsigned char* buffer);
    bool writeInodeBitmap(uint64_t group, unsigned char* buffer);
    bool writeBlockBitmaps();
    bool writeInodeBitmaps();

    // Superblock and descriptors to every copy.
    bool writeDescriptors();
    bool writeSuperBlock(bool allCopies);

    Ext2SuperBlock superBlock;
    unsigned char* descriptorBlocks;   // owned: every descriptor block, in order
    DeleteArray<Ext2Desc> descriptors; // one per slot of those blocks
    BitMap* blockBitmap;               // owned; bit i is block first data block + i
    bool blockBitmapLoaded;
    BitMap* inodeBitmap;               // owned; bit n - 1 is inode n
    bool inodeBitmapLoaded;
    bool metadataDirty;
    uint64_t diskFreeBlocks;
    uint32_t diskFreeInodes;
    DeleteArray<Ext2Inode> heldInodes; // written while deferWrites is set
    uint64_t inodeBlockNumber;         // 0: inodeBlockBuffer holds nothing
    AlignedBuffer inodeBlockBuffer;

private:
    bool readSuperBlock();
    bool loadDescriptors(uint64_t trusted);
    // A block run of the volume as support sectors.
    uint64_t sectorsPerBlock() const;
    bool setError(int code);
    // Keeps the first error: sets code only when none is set.
    bool keepError(int code);
    // The part of one group's share of a bitmap in the whole map.
    uint64_t blockBitmapShare(uint64_t group) const;
    void computeUninitBlockBitmap(uint64_t group, unsigned char* buffer);
    // Changes the per-group counters of a block run.
    void countBlockRun(uint64_t first, uint64_t count, bool allocated);
    bool releaseAclBlock(Ext2Inode* inode);
};

#endif
