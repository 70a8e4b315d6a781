// FAT_Driver.h -- a FAT12, FAT16 or FAT32 volume on a support: the boot
// sector, the FAT and its chains, the used-cluster map, cluster I/O, the
// clean-shutdown bit and the flush.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_DRIVER_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_DRIVER_H

#include <cstdint>

#include "foundation/BitMap.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/fat/FatBootSector.h"
#include "filesystems/fat/FatChainReader.h"
#include "filesystems/fat/FatTable.h"

class BlockList;

// Mounting is split between this constructor (the rules of every width)
// and the width's own, which ends with completeMount; failed stays set
// until that succeeds. The boot sector is kept as its exact bytes and
// written back whole.
//
// Clusters are taken in the used map at once; their FAT links reach the
// window when a file or directory writes its chain, and the disk at the
// window's write-back or the flush.
class FAT_Driver : public Driver
{
public:
    FAT_Driver(int kind, Support_Bloc* support, FatWidth width, bool* failed, bool readOnly);
    ~FAT_Driver() override;

    // IO_Driver.
    bool usesDosAttributes() override;
    unsigned getCapabilities() override;
    bool flush() override;
    uint64_t getFreeSize(const char* path) override;
    char* getVolumeName(const char* path) override;
    const char* getErrorText() override;

    // Driver hooks.
    Fichier_Driver* openFileById(uint64_t identifier, uint64_t size, unsigned mode, uint64_t key,
                                 IO_DirEntry::T_FileType type) override;
    Repertoire_Driver* openDirectoryById(uint64_t identifier) override;
    uint64_t getRootDirectoryId() override;
    bool readClusters(uint64_t first, uint64_t count, void* buffer) override;
    bool writeClusters(uint64_t first, uint64_t count, const void* buffer) override;
    uint32_t getClusterSize() override;
    uint64_t getClusterCount() override;
    uint32_t allocateClusters(uint64_t& goal, uint32_t count, int mode) override;
    bool freeClusters(uint64_t first, uint64_t count) override;
    bool resetBadClusters() override;
    unsigned char* readBootSector() override;
    bool setBootSector(const unsigned char* sector, bool alsoCopy) override;
    bool setVolumeDirty(bool dirty) override;

    // The width's rules on top of the base ones.
    virtual bool checkBootSector(const unsigned char* boot);
    virtual uint32_t getRootCluster();
    // ENOSYS except on FAT32.
    virtual bool setRootChain(BlockList* chain);
    // The fixed-sector root of FAT12 and FAT16 here.
    virtual Repertoire_Driver* openRootDirectory();

    bool setFatEntry(uint32_t n, uint32_t value);
    uint32_t getEndOfChainValue() const { return table.getEndOfChain(); }
    bool isBadClusterValue(uint32_t value) const { return value == table.getBadCluster(); }
    bool isEndOfChainValue(uint32_t value) const { return table.isEndOfChain(value); }
    // markUsedClusters of FatClusterMap.h over this volume's FAT; false
    // with the error set.
    bool markUsedClusters(BitMap& map, uint64_t first, uint64_t count, int rule, bool* badSeen);

    // Writes the cached FAT window back and empties it, so that the next
    // entries come from the disk; false with the error set.
    bool invalidateFatWindow();

    // The chain from first as a new block list (null with the error set).
    BlockList* readChain(uint32_t first);
    // Links chain's clusters in the FAT and gives the entry of slot in
    // directory directoryId its first cluster, size and date.
    bool writeFileChain(uint64_t directoryId, uint32_t slot, uint64_t size, BlockList* chain);
    // Sets every entry of chain to 0; the clusters stay taken in the map.
    bool clearChain(BlockList* chain);

    // Sector transfers of directory code; false with 0x20000, 0x20001 or
    // 0x20009 set.
    bool readSector(uint64_t sector, unsigned char* buffer);
    bool writeSector(uint64_t sector, const unsigned char* buffer);
    // The first sector of a cluster.
    uint64_t clusterToSector(uint64_t cluster) const;

    const T_FatLayout& getLayout() const { return layout; }
    FatWidth getWidth() const { return fatBits; }

protected:
    // The end of mounting, for the width's constructor: the width's rules,
    // the cluster-count range, the FAT size, the window and, when asked,
    // the clean bit. Clears *failed on success.
    void completeMount(bool* failed, bool readCleanBit);
    // Links the clusters of chain in order, the last to the end of chain.
    bool linkChain(BlockList* chain);
    // The width's own writes at flush, after the FAT window: ok tells
    // whether the flush has succeeded so far; answers the result.
    virtual bool flushMetadata(bool ok, bool fatHadChanged);
    // Builds the used map once per mount; false when it is missing.
    bool ensureUsedMap();

    FatTable table;
    BitMap usedClusters;       // bit n for cluster n + 2, built on first need
    unsigned char bootSector[kFatBootSectorSize];
    T_FatLayout layout;
    bool fatChanged;           // allocation, freeing, chains; cleared by each flush
    bool usedMapTried;
    bool baseMounted;          // this constructor's part succeeded
    FatWidth fatBits;
    FatChainReader chainReader;
};

#endif
