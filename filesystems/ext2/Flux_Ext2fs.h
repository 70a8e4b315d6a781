// Flux_Ext2fs.h -- the ext2/3/4 save stream: a volume saved group by group
// with its used blocks only, and written back into a partition of the same
// or another size.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_FLUX_EXT2FS_H
#define TARVELKIT_FILESYSTEMS_EXT2_FLUX_EXT2FS_H

#include <cstddef>
#include <cstdint>

#include "filesystems/driver/StreamProgress.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "foundation/AlignedBuffer.h"
#include "foundation/BitMap.h"
#include "imaging/supports/Flux_Bloc.h"

class BlockList;
class Ext2_Driver;

// The data after the block header: the 16-byte header {version 1, CRC-32
// of the 16 bytes with its field 0, filesystem option 0}, every sector up
// to the end of group 0's descriptor blocks, then for each group its block
// bitmap (bad blocks cleared) followed by the sectors of the blocks that
// bitmap marks as used. A restore never reads the destination: each
// group's bitmap in the stream tells which blocks follow.
//
// A restore keeps every block at its number: a smaller destination drops
// whole groups and the end of the last one, a larger one gets new groups.
class Flux_Ext2fs : public Flux_Bloc
{
    class GroupWindows;

public:
    enum {
        kHeaderVersion = 0,   // u32, 1
        kHeaderCrc = 4,       // u32
        kHeaderOption = 8,    // u64, 0
        kHeaderBytes = 16
    };
    static const uint32_t kVersion = 1;

    Flux_Ext2fs(Support_Bloc* support, bool reading, bool sameDescription, uint64_t minimumSize,
                uint64_t maximumSize);
    // Takes one more use of the driver and copies the map, buffer and list.
    Flux_Ext2fs(const Flux_Ext2fs& other);
    Flux_Ext2fs& operator=(const Flux_Ext2fs&) = delete;
    ~Flux_Ext2fs() override;

    uint64_t getSize() override;
    uint64_t getPosition() override;
    void startRead() override;
    void startWrite() override;
    uint64_t read(void* buffer, size_t capacity) override;
    uint64_t write(const void* data, size_t length) override;
    char* endRead() override;
    char* endWrite() override;
    uint64_t getMemoryNeeded() override;

    Flux_Bloc* clone() override;
    void holdRecognitionSectors() override;
    bool canSaveOnItself() override;
    uint64_t getMinimumRestoreSize() override;
    uint64_t getMaximumRestoreSize() override;

    // The creator's step after construction: the driver with full support
    // and its superblock. False when no driver could be opened.
    bool openAtCreation();
    const Ext2SuperBlock& getSuperBlock() const { return superBlock; }
    uint64_t getExtraSectors() const { return progress.extraSectors; }

    // The superblock a restore adapts for a destination of sectors sectors
    // (the limits given), as the stream would write it.
    static void adaptSuperBlock(Ext2SuperBlock& sb, uint64_t sectors, uint64_t spb,
                                uint64_t minimumSize, uint64_t maximumSize);
    // The two sparse_super2 backup groups of a volume of groups groups:
    // numbers past it become 0, the lower non-zero one comes first, and a
    // number given twice is kept once.
    static void orderBackupGroups(uint64_t pair[2], uint64_t groups);
    // Whether a volume of the saved one cut to blocks blocks puts a
    // sparse_super2 backup into a last group that held none.
    static bool lastGroupTakesNewBackup(const Ext2SuperBlock& sb, uint64_t blocks);

private:
    // The sectors of the superblock at byteOffset: the first one, or a
    // backup copy.
    void holdSuperBlockAt(uint64_t byteOffset, bool copy);
    // The backup superblocks of the volume being written.
    void holdBackupSuperBlocks();
    void reset();
    void initState();
    uint64_t spb() const;
    uint64_t firstAreaEnd(uint64_t descriptorBlocks) const;
    uint64_t groupFirstSector(uint64_t group) const;
    // Moves to the next group's bounds; the group index grows.
    void enterNextGroup();
    // The groups from the current position on, past the first area that
    // ends at areaEnd: at most sectors of the buffer read into out, or
    // written back from in, whose first byte is at offset in the stream.
    // Answer the sectors of the buffer done.
    uint64_t saveGroupSectors(unsigned char* out, uint64_t sectors, uint64_t areaEnd);
    uint64_t restoreGroupSectors(const unsigned char* in, uint64_t sectors, uint64_t areaEnd,
                                 uint64_t offset);
    // The group's start on a restore: its bitmap comes next in the stream
    // (skipped by a map of the stream, from byte offset on) or, for a new
    // group, is made at the end.
    void enterRestoredGroup(uint64_t offset);
    // The group bitmap's sectors still to move, at most sectors of them:
    // answers how many were copied.
    uint64_t saveBitmapSectors(unsigned char* out, uint64_t sectors);
    uint64_t restoreBitmapSectors(const unsigned char* in, uint64_t sectors);
    bool atGroupBoundary(uint64_t areaEnd) const;
    // Save: the group's bitmap read into the map, bad blocks cleared.
    void loadGroupMap(uint64_t group);
    uint64_t countSavedBytes();
    // Opens the driver on the support when not done; fatal failures.
    void ensureDriver();

    // Restore (Flux_Ext2fsRestore.cpp).
    // The stream's header, after the block header.
    bool leadingRecordsWhole() const override;
    uint64_t readLeadingRecords(const unsigned char* data, size_t length) override;
    uint64_t writeData(const unsigned char* data, size_t length, uint64_t used) override;
    void takeSuperBlock();
    void groupMapComplete();
    bool restoreIsComplete();

    // End of a restore into another size (Flux_Ext2fsResize.cpp).
    void updateFilesystem();
    void setBlockInGroupMap(uint64_t block, bool used);
    void loadWorkGroup(uint64_t group);
    void storeWorkGroup();
    void freeBlock(uint64_t block);
    void initNewGroup(uint64_t group);
    void updateResizeInode();
    void writeZeroBlocks(uint64_t first, uint64_t count);
    void fatalUnwritable();
    bool heldBackupBefore(uint64_t group) const;

    // sparse_super2 backup groups moved with the last group
    // (Flux_Ext2fsBackupGroups.cpp).
    void updateBackupGroups();
    void freeOldBackup(uint64_t group);
    void setBackupGroups(const uint64_t pair[2]);
    [[noreturn]] void fatalDescriptorsThere() const;

    // Room for a new superblock copy in a group (Flux_Ext2fsRoom.cpp).
    // The blocks a group needs to become a backup group, with the given
    // descriptor blocks; false when reserved descriptor blocks would
    // follow the group's own meta_bg descriptor block.
    static bool backupRoom(const Ext2SuperBlock& sb, uint64_t group, uint64_t descriptorBlocks,
                           uint64_t* offset, uint64_t* count);
    // count blocks from offset of the group, used only below length, made
    // free for the copy: bitmaps and inode tables of the groups searched
    // (all groups below groups with flex_bg) moved away, or dropped with
    // the groups past this one. A dry run changes nothing and gives the
    // highest block offset the room would use. False when data is there
    // or no free place is left.
    bool makeRoomInGroup(uint64_t group, uint64_t offset, uint64_t count, uint64_t groups,
                         uint64_t length, bool dryRun, uint64_t* highest);
    void copyBlocks(uint64_t from, uint64_t to, uint64_t count);

    Ext2SuperBlock superBlock;
    Ext2_Driver* driver;           // one use, or null
    BlockList* badBlocks;          // owned, or null
    BitMap groupMap;               // one group: block size x 8 bits
    uint64_t group;                // the next group whose bitmap is due
    uint64_t groupStart;
    uint64_t nextGroupStart;
    uint64_t firstGroupSector;
    uint64_t volumeEnd;
    bool bitmapPending;
    uint64_t bitmapSectorsDone;
    uint64_t savedBlockCount;
    uint64_t savedGroupCount;
    uint64_t savedDescriptorBlocks;
    uint64_t savedBackupGroups[2];   // sparse_super2, in order
    uint64_t minimumRestoreSize;
    uint64_t maximumRestoreSize;
    AlignedBuffer firstArea;       // restore: the first 2048 bytes
    bool firstAreaWritten;
    StreamProgress<kHeaderBytes> progress;
    // End of a restore: the group whose bitmap the work map holds.
    uint64_t workGroup;
    bool workDirty;
    AlignedBuffer workBlock;
};

#endif
