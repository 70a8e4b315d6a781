// Flux_NTFS.h -- the NTFS save stream: a volume saved with the clusters its
// $Bitmap marks as used, and written back into a partition of the same or
// another size.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_FLUX_NTFS_H
#define TARVELKIT_FILESYSTEMS_NTFS_FLUX_NTFS_H

#include <cstddef>
#include <cstdint>

#include "foundation/AlignedBuffer.h"
#include "foundation/BitMap.h"
#include "filesystems/driver/StreamProgress.h"
#include "imaging/supports/Flux_Bloc.h"

class NTFS_Driver;
class NTFS_MFT;

// The data after the block header: the 31-byte header below, the used-
// cluster bitmap (a clear bit: the cluster is not in the backup), then the
// sectors of every used cluster in increasing order. Clusters count from
// sector 0, so there is no system area apart from them. Bad clusters and,
// with "swap", the swap and hibernation files are left out.
//
// A restore keeps every cluster at its number; the boot sector, $Bitmap,
// $Bad and the boot-sector copy follow the destination's size.
class Flux_NTFS : public Flux_Bloc
{
public:
    // Header layout, little-endian, packed.
    enum {
        kHeaderVersion = 0,       // u16, 1
        kHeaderCopySector = 2,    // u64, 0 when no copy was found
        kHeaderBitmapLength = 10, // u64, bytes
        kHeaderSectorsPerCluster = 18,   // u32
        kHeaderGeometryEqual = 22,       // u8, recorded only
        kHeaderBitmapCrc = 23,    // u32
        kHeaderCrc = 27,          // u32, of the 31 bytes with this field 0
        kHeaderBytes = 31
    };
    static const uint16_t kVersion = 1;
    // What is zeroed of each left-out file at the end of a restore.
    static const uint32_t kSwapStartBytes = 8192;

    Flux_NTFS(Support_Bloc* support, bool reading, bool sameDescription, uint64_t maximumSize);
    // Takes one more use of the driver and copies the map.
    Flux_NTFS(const Flux_NTFS& other);
    Flux_NTFS& operator=(const Flux_NTFS&) = delete;
    ~Flux_NTFS() override;

    uint64_t getSize() override;
    uint64_t getPosition() override;
    void startRead() override;
    void startWrite() override;
    uint64_t read(void* buffer, size_t capacity) override;
    uint64_t write(const void* data, size_t length) override;
    char* endRead() override;
    char* endWrite() override;

    Flux_Bloc* clone() override;
    void holdRecognitionSectors() override;
    bool canSaveOnItself() override;
    bool canLeaveOutSwap() override;
    bool allowsSaveOnItself() override;
    uint64_t getMinimumRestoreSize() override;
    uint64_t getMaximumRestoreSize() override;

    // The creator's step after construction: the driver and its boot
    // sector. False when no driver could be opened.
    bool openAtCreation();
    // Whether a map of bitmapBytes covers every cluster of a volume of
    // clusters: the rule a restore applies to the backup, so that a save
    // refuses what no restore would take.
    static bool bitmapCoversVolume(uint64_t bitmapBytes, uint64_t clusters);
    const unsigned char* getHeader() const { return progress.header; }
    const unsigned char* getBootSector() const { return bootSector; }
    uint64_t getBitmapRoom() const { return bitmapRoom; }
    uint64_t getExtraSectors() const { return progress.extraSectors; }

private:
    void reset();
    bool openDriver(char** error);
    // Opens the driver and loads the map when not done; fatal failures.
    void loadBitmap();
    // Fatal "reading bitmap" failure with the driver's text for code.
    void refuseBitmap(int code);
    void computeBitmapRoom(NTFS_MFT* record);
    uint64_t clusterCount() const;
    uint64_t countSavedBytes();
    void excludeBadClusters();
    void excludeSwapFiles(const char* directory);
    uint64_t copySector() const;
    uint32_t sectorsPerCluster() const;
    uint64_t bitmapLength() const;

    // Restore side (Flux_NTFSRestore.cpp).
    // The stream's header, then the cluster map it sizes.
    bool leadingRecordsWhole() const override;
    uint64_t readLeadingRecords(const unsigned char* data, size_t length) override;
    uint64_t writeData(const unsigned char* data, size_t length, uint64_t used) override;
    uint64_t parseHeader(const unsigned char* data, size_t length);
    uint64_t parseBitmap(const unsigned char* data, size_t length);
    // Room in the map for bytes bytes of it, at most the header's length.
    void growClusterMap(uint64_t bytes);
    void writeBootSector(const unsigned char* sector);
    void checkSavedBootSector(const unsigned char* boot);
    bool copyInsideSavedVolume() const;
    void updateBitmap();
    void moveMiddleCopy();
    bool appendBootCluster(uint64_t cluster);
    void writeCopyAt(uint64_t sector);
    void zeroSwapFileStarts();
    void reportCopyUnwritable();

    StreamProgress<kHeaderBytes> progress;
    unsigned char bootSector[512];
    BitMap* clusterMap;           // owned, or null
    NTFS_Driver* driver;          // one use, or null
    uint64_t bitmapBytes;
    uint64_t dataEnd;
    uint64_t writeLimit;
    uint64_t savedTotal;
    uint64_t maximumRestoreSize;
    uint64_t bitmapRoom;
    bool copyWarned;
    // Restore: the first sector as adapted, the whole sector size.
    AlignedBuffer firstSector;
};

#endif
