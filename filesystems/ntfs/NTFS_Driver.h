// NTFS_Driver.h -- the driver of NTFS volumes (driver kind 4): the boot
// sector and system files checked at mount, MFT records read and written
// through $MFT and mirrored into $MFTMirr, $Bitmap kept in memory with its
// MFT zone, the dirty flag of $Volume, the boot sector and its copy, and
// the bad-cluster list.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_DRIVER_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_DRIVER_H

#include <cstddef>
#include <cstdint>

#include "foundation/BitMap.h"
#include "filesystems/driver/Driver.h"

class IO_DriverCreateParam;
class NTFS_MFT;
class Support_Bloc;

class NTFS_Driver : public Driver
{
public:
    // One entry of $AttrDef as the driver keeps it.
    struct T_AttributeDefinition
    {
        uint32_t type;
        bool residentOnly;
    };

    // Mounts the volume on support; failed is set, with the error code
    // telling why, when it is not an NTFS volume this driver understands.
    NTFS_Driver(Support_Bloc* support, bool* failed, bool readOnly);
    ~NTFS_Driver() override;

    bool usesDosAttributes() override;
    unsigned getCapabilities() override;
    bool flush() override;
    uint64_t getFreeSize(const char* path) override;
    char* getVolumeName(const char* path) override;
    const char* getErrorText() override;

    Fichier_Driver* openFileById(uint64_t record, uint64_t size, unsigned mode, uint64_t key,
                                 IO_DirEntry::T_FileType type) override;
    Repertoire_Driver* openDirectoryById(uint64_t record) override;
    uint64_t getRootDirectoryId() override;
    // Clusters outside the volume are refused (0x40020) before the support
    // sees them: a wrapped sector number would reach sector 0.
    bool readClusters(uint64_t first, uint64_t count, void* buffer) override;
    bool writeClusters(uint64_t first, uint64_t count, const void* buffer) override;
    uint32_t getClusterSize() override;
    uint64_t getClusterCount() override;
    uint32_t allocateClusters(uint64_t& first, uint32_t count, int mode) override;
    bool freeClusters(uint64_t first, uint64_t count) override;
    bool resetBadClusters() override;
    unsigned char* readBootSector() override;
    bool setBootSector(const unsigned char* sector, bool alsoCopy) override;
    bool setVolumeDirty(bool dirty) override;

    // A new buffer (free()) of one record, or null with the code set;
    // size receives the record size.
    unsigned char* readMftRecord(uint64_t number, size_t* size);
    // image is a protected record image of one record.
    bool writeMftRecord(uint64_t number, const unsigned char* image);

    // Opens $Bitmap and fills bitmap with its data; the caller owns both
    // (release the record, release and delete the map). Null on failure.
    NTFS_MFT* loadBitmap(bool strict, BitMap** bitmap);
    bool ensureBitmap(bool reserveZone);
    void reserveMftZone();
    void releaseMftZone();

    // Null on failure; the caller releases the record.
    NTFS_MFT* openBadClusters();
    // Sector of the boot-sector copy, 0 for none.
    uint64_t findBootSectorCopy();
    void loadAttributeDefinitions();
    bool mayBeNonResident(uint32_t type);

    // Sets the error code: the objects of the driver report through it.
    void setError(int code) { errorCode = code; }
    uint32_t getRecordSize() const;

    unsigned char bootSector[512];
    uint32_t recordSectors;
    uint8_t majorVersion;
    uint8_t minorVersion;
    NTFS_MFT* mftRecord;       // $MFT, open for the driver's life
    NTFS_MFT* mftMirrRecord;   // $MFTMirr, open for the driver's life
    NTFS_MFT* bitmapRecord;    // $Bitmap, opened with the bitmap
    BitMap* bitmap;            // owned; null until first needed
    bool bitmapModified;
    uint64_t mftZoneStart;
    uint64_t mftZoneLength;    // 0 when no zone is reserved
    size_t attributeDefinitionCount;
    T_AttributeDefinition* attributeDefinitions;   // owned
    bool updateTimes;

private:
    bool mount();
    void closeSystemRecords();
    bool checkBootSector();
    bool checkVolume();
    bool checkMft();
    // One clear run at first, at most count long, in the in-memory map.
    uint32_t takeRun(uint64_t& first, uint32_t count, int mode, bool hinted);

    uint16_t bytesPerSector;
    uint32_t sectorsPerCluster;
    uint64_t totalSectors;
};

// The driver-kind callbacks of kind 4.
IO_Driver* createNtfsDriver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);
int ntfsBootSectorsNeeded(int sectorSize);
bool recogniseNtfsBootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t deviceBytes,
                             uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                             uint8_t* mediaDescriptor, uint8_t* driveNumber,
                             uint32_t* hiddenSectors, uint8_t* partitionType);
// Enters kind 4 in DriverManager's table.
void registerNtfsDriver();

#endif
