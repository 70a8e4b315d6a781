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
#include "filesystems/ext2/Ext2Extent.h"
#include "filesystems/ext2/Ext2Inode.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "foundation/DeleteArray.h"

class BlockList;
class Ext2BlockSet;
class Ext2_Repertoire;
class IO_DriverCreateParam;

// The blocks of a file's map itself, in pre-order (block map: single,
// double and its children, triple, each child and its children; a missing
// indirect block is 0. Extent tree: every node but the root, each node
// followed by its subtree).
typedef BasicArray<uint64_t, uint64_t const> Ext2BlockNumbers;
// The bytes of each extent node, parallel to its Ext2BlockNumbers.
typedef DeleteArray<Ext2ExtentBuffer> Ext2NodeBuffers;

// Where a logical block falls in an extent tree: the node (0 the root, k
// the k-th node of the list), the entry and the offset inside it; gap
// when the block lies before that entry or past the last extent (entry is
// then the count of that leaf's entries).
struct Ext2ExtentPosition
{
    size_t node;
    uint32_t entry;
    uint32_t offset;
    bool gap;
};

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
    // The last close of a directory in blocks writes it and keeps it
    // loaded (Ext2_DriverDirectories.cpp).
    bool closeDirectory(IO_Dir** holder) override;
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
    // Data blocks a block map holds without a further indirect block.
    uint32_t blockMapCapacity(uint64_t n) const;

    // File maps. metadata and nodes may be null when the caller does not
    // keep them (a read-only open); root is the 60-byte i_block the tree
    // or map lives in (the file object's copy).
    //
    // A new list (the caller deletes it) or null with the error set.
    BlockList* loadBlockList(const Ext2Inode& inode, Ext2BlockNumbers* metadata,
                             Ext2NodeBuffers* nodes);
    // Blocks added.
    uint32_t growFile(uint64_t goal, uint32_t count, uint32_t flags, unsigned char* root,
                      BlockList* blocks, Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes);
    bool shrinkFile(uint64_t count, uint32_t flags, unsigned char* root, BlockList* blocks,
                    Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes);
    // Writes the map's blocks and sets i_blocks in inode, whose i_block
    // and flags the caller has set; the inode itself is not written.
    bool storeFileMap(Ext2Inode& inode, uint64_t size, BlockList* blocks,
                      Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes);
    // The block list of inode 1 with its map blocks, or null: nothing
    // listed (error 0) or a failure (error set). *inode is the record
    // (deleted by the caller) whenever it could be read.
    BlockList* loadBadBlocks(Ext2Inode** inode, Ext2BlockNumbers* metadata,
                             Ext2NodeBuffers* nodes);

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

    // Directories closed by their last user stay loaded and written back,
    // so that paths walked again and again (a copy of many files into one
    // directory) do not read and parse the directory each time. One is
    // forgotten as soon as its inode or one of its blocks is written by
    // anything but its own object, and when more are kept than the limit.
    //
    // The kept directory of that inode, handed back to the caller (now out
    // of the kept list), or null.
    Ext2_Repertoire* takeKeptDirectory(uint64_t identifier);
    void forgetKeptDirectory(uint64_t identifier);
    void forgetKeptDirectoriesOver(uint64_t first, uint64_t count);
    void forgetKeptDirectories();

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
    // Owned, clean and out of the open-directory table; oldest first.
    BasicArray<Ext2_Repertoire*, Ext2_Repertoire* const> keptDirectories;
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
    // Frees a file's blocks for unlinkInode.
    bool freeFileBlocks(Ext2Inode* inode);

    // Block maps (Ext2_DriverBlockMap.cpp).
    BlockList* loadBlockMap(const Ext2Inode& inode, uint64_t size, uint64_t blockCount,
                            Ext2BlockNumbers* metadata);
    bool loadIndirect(uint64_t block, int level, unsigned char** levelBuffers,
                      uint64_t& remaining, uint64_t& counted, BlockList* blocks,
                      Ext2BlockNumbers* metadata, Ext2BlockSet& seen);
    uint32_t growBlockMap(uint64_t goal, uint32_t count, BlockList* blocks,
                          Ext2BlockNumbers* metadata);
    bool shrinkBlockMap(uint64_t count, BlockList* blocks, Ext2BlockNumbers* metadata);
    bool storeBlockMap(Ext2Inode& inode, uint64_t size, BlockList* blocks,
                       Ext2BlockNumbers* metadata);
    bool fillBlockPointers(unsigned char* words, uint32_t slots, BlockList* blocks,
                           uint64_t& remaining, uint64_t& counted);
    bool storeIndirect(int level, size_t& next, uint32_t& pointer, unsigned char** levelBuffers,
                       BlockList* blocks, Ext2BlockNumbers* metadata, uint64_t& remaining,
                       uint64_t& counted);

    // Extent trees (Ext2_DriverExtents.cpp).
    BlockList* loadExtentMap(const Ext2Inode& inode, uint64_t blockCount,
                             Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes);
    uint32_t growExtents(uint64_t goal, uint32_t count, unsigned char* root, BlockList* blocks,
                         Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes);
    bool shrinkExtents(uint64_t count, unsigned char* root, BlockList* blocks,
                       Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes);
    bool writeExtentNodes(Ext2Inode& inode, BlockList* blocks, Ext2BlockNumbers* metadata,
                          Ext2NodeBuffers* nodes);
    // The leaf slot where the next extent goes, growing the tree as needed;
    // null when a block could not be had.
    Ext2ExtentBuffer* leafForNewExtent(Ext2ExtentBuffer& root, uint64_t logical, uint64_t goal,
                                       Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes);
    bool freeMapBlock(uint64_t block);
};

// Locates logical in the tree of root and nodes; false only when the tree
// has no leaf.
bool ext2FindExtent(Ext2ExtentBuffer& root, Ext2NodeBuffers& nodes, uint64_t logical,
                    Ext2ExtentPosition* position);

#endif
