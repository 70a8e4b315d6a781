// Flux_FAT.h -- the FAT save stream: a FAT12, FAT16 or FAT32 partition
// saved with its system area and used clusters only, and written back into
// a partition of the same or another size.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT_H
#define TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT_H

#include <cstddef>
#include <cstdint>

#include "filesystems/fat/FatBootSector.h"
#include "foundation/AlignedBuffer.h"
#include "foundation/BasicArray.h"
#include "foundation/BitMap.h"
#include "imaging/supports/Flux_Bloc.h"

class BlockList;
class FAT_Driver;

// The data after the block header: with "swap" the swap-file header
// {version 1, count n <= 12, n first clusters, CRC-32}, then sectors 0 to
// the first data sector - 1, then the sectors of every used cluster in
// increasing order. Free and bad clusters, the clusters of left-out files
// and the sectors after the last cluster are not saved.
//
// A restore keeps every cluster at its number: only the FAT size, and with
// it the start of the data area, follows the destination's size.
class Flux_FAT : public Flux_Bloc
{
    class DataWindows;

public:
    typedef BasicArray<uint32_t, uint32_t const> T_SectorList;
    typedef BasicArray<uint64_t, uint64_t const> T_ClusterList;

    static const uint32_t kSwapHeaderVersion = 1;
    static const uint32_t kMaxSwapFiles = 12;
    // The largest swap header: (12 + 3) * 4 bytes.
    static const size_t kMaxSwapHeaderBytes = (kMaxSwapFiles + 3) * 4;
    // What is zeroed of each left-out file at the end of a restore.
    static const uint32_t kSwapStartBytes = 8192;
    // The boot sector's total is 32-bit: no volume is written larger.
    static constexpr uint64_t kLargestTotalSectors = 0xFFFFFFFFull;

    Flux_FAT(Support_Bloc* support, int filesystemType, bool reading, bool sameDescription,
             FatWidth width, uint64_t minimumSize, uint64_t maximumSize);
    // Takes one more use of the driver and copies the map and lists.
    Flux_FAT(const Flux_FAT& other);
    Flux_FAT& operator=(const Flux_FAT&) = delete;
    ~Flux_FAT() override;

    uint64_t getSize() override;
    uint64_t getPosition() override;
    void startRead() override;
    void startWrite() override;
    uint64_t read(void* buffer, size_t capacity) override;
    uint64_t write(const void* data, size_t length) override;
    char* endRead() override;
    char* endWrite() override;
    uint64_t getMemoryNeeded() override;

    bool canSaveOnItself() override;
    bool canLeaveOutSwap() override;
    uint64_t getMinimumRestoreSize() override;
    uint64_t getMaximumRestoreSize() override;

    // Rewrites, in place and before they are written, the boot-sector-like
    // sectors of count sectors from the current sector position.
    virtual void adaptToDestinationSize(unsigned char* sectors, uint64_t count);
    // The restore onto the saved element itself writes the reserved sectors
    // as saved: what adaptToDestinationSize would report of count of them
    // from the current position is reported all the same.
    virtual void reportSavedReservedSectors(const unsigned char* sectors, uint64_t count);
    // Prepares count FAT sectors of FAT currentFat from the current
    // position: media byte, entries past the saved clusters zeroed.
    virtual void cleanFatSectors(unsigned char* sectors, uint64_t count);
    // The sectors that hold a copy of sector, in the order to try them.
    virtual void listMirrorSectors(uint64_t sector, T_SectorList& copies);
    // Opens the width's driver on the support with full support; false with
    // an owned text (may be null) in *error.
    virtual bool openFatDriver(char** error) = 0;

    // Sectors of a volume with this stream's boot parameters and count
    // clusters.
    uint64_t sectorsNeededFor(uint64_t count) const;
    uint64_t fatSectorsFor(uint64_t count) const;

    // After creation: the driver opened and the layout taken from it.
    bool isDriverOpen() const { return fatDriver != nullptr; }
    const unsigned char* getBootSector() const { return bootSector; }
    uint64_t getFirstDataSector() const { return firstDataSector; }
    const T_ClusterList& getSwapStartClusters() const { return swapStartClusters; }
    bool sawBadCluster() const { return badClusterSeen; }
    // The creator's step after construction: the driver and the layout.
    // False when no driver could be opened.
    bool openAtCreation();

protected:
    // Releases the driver and frees every piece of state of a pass.
    void reset();
    void computeLayout();
    // The window of the map that holds cluster index first (from the front)
    // or ends with it; fills it from the FAT unless it is whole and filled.
    void loadClusterMap(uint64_t first, bool fromFront);
    uint64_t clusterIndexOf(uint64_t sector) const;
    uint64_t getClusterCount() const { return layout.clusterCount; }

    // Save side.
    // The bytes of the stream: headers, system area, used clusters.
    uint64_t countSavedBytes();
    void buildSwapHeader();
    void searchSwapFiles(const char* directory, uint32_t* count);
    void excludeFileClusters(BlockList* blocks);
    void readSystemSectors(uint64_t first, uint64_t count, unsigned char* buffer);

    // The used sectors of the data area from the current position, at most
    // sectors of them: read into out, or written back from in. Answer the
    // sectors of the buffer done.
    uint64_t saveDataSectors(unsigned char* out, uint64_t sectors);
    uint64_t restoreDataSectors(const unsigned char* in, uint64_t sectors);
    // The first used sector of the data area from position on, or its end.
    uint64_t nextUsedDataSector(uint64_t position);

    // Restore side (Flux_FATRestore.cpp).
    // The swap header, when swap files were left out.
    bool leadingRecordsWhole() const override;
    uint64_t readLeadingRecords(const unsigned char* data, size_t length) override;
    uint64_t writeData(const unsigned char* data, size_t length, uint64_t used) override;
    uint64_t writeSystemArea(const unsigned char* data, uint64_t sectors);
    void writeOut(uint64_t first, uint64_t count, const void* buffer);
    void writeZeroSectors(uint64_t count);
    // At most count sectors from first on, up to the next boundary of a
    // whole copy piece.
    uint64_t sectorsToPieceEnd(uint64_t first, uint64_t count) const;
    void checkSavedBootSector(const unsigned char* boot);
    void sumSavedFats(const unsigned char* data, uint64_t sectors);
    void openDriverOnDestination();
    void excludeSwapFiles();
    void zeroSwapFileStarts();
    void skipFreeClusters();
    void appendWindowToSectorMap();
    // The work buffer of the restore, at least count sectors.
    unsigned char* workSectors(uint64_t count);
    // The boot sector's adaptation, shared by the widths: cluster count,
    // FAT size, geometry and total sectors for the destination. The FAT
    // size and the drive number go where the width keeps them.
    void adaptBootSector(unsigned char* boot, bool fat32);
    uint64_t sectorsNeededFor(const unsigned char* boot, uint64_t count) const;
    uint64_t fatSectorsFor(uint64_t count, uint32_t sectorSize) const;

    unsigned char bootSector[kFatBootSectorSize];
    FAT_Driver* fatDriver;          // one use, or null
    uint32_t fatWidth;
    uint32_t savedSectorsPerFat;
    uint64_t savedClusterCount;
    uint8_t currentFat;
    uint64_t minimumRestoreSize;
    uint64_t maximumRestoreSize;
    uint64_t firstDataSector;
    uint64_t dataEnd;
    uint32_t sectorsToSkip;
    BitMap clusterMap;              // bit i: cluster i + 2
    bool mapWholeFilled;            // a map of every cluster, filled once
    uint64_t windowStart;
    uint64_t windowEnd;
    unsigned char* swapHeader;      // owned, kMaxSwapHeaderBytes, or null
    uint64_t swapHeaderBytes;       // produced (save) or consumed (restore)
    uint64_t swapHeaderLength;
    bool swapHeaderDone;
    bool badClusterSeen;
    T_ClusterList swapStartClusters;
    T_FatLayout layout;             // of bootSector
    uint64_t bytesDone;
    // Restore: the layout of the saved boot sector, the sectors of the
    // saved system area taken so far, and the sums of the saved FATs.
    T_FatLayout savedLayout = {};
    uint64_t savedSectorsTaken = 0;
    uint32_t fatSum = 0;
    uint32_t firstFatSum = 0;
    // Restore: sectors copied out of the caller's buffer before they are
    // changed, and the zeros that extend a FAT; the caller's bytes are
    // never written to.
    AlignedBuffer work;
    size_t workBytes;
    AlignedBuffer zeros;
    size_t zeroBytes;
};

#endif
