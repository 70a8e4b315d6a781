// FAT32_Driver.h -- FAT32 volumes: 28-bit entries, a chained root, the
// backup boot sector and the information sector with its free-cluster
// hints.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT32_DRIVER_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT32_DRIVER_H

#include "filesystems/fat/FAT_Driver.h"

class FAT32_Driver : public FAT_Driver
{
public:
    FAT32_Driver(Support_Bloc* support, bool* failed, bool readOnly, bool readCleanBit);

    bool checkBootSector(const unsigned char* boot) override;
    uint32_t getRootCluster() override;
    bool setRootChain(BlockList* chain) override;
    Repertoire_Driver* openRootDirectory() override;
    // With alsoCopy, the backup boot sector first (its failure ignored).
    bool setBootSector(const unsigned char* sector, bool alsoCopy) override;

protected:
    // The boot sector and its backup when the root chain moved; the
    // information sector when the FAT or the map changed.
    bool flushMetadata(bool ok, bool fatHadChanged) override;

private:
    bool writeBootSectors();
    bool writeInfoSector(bool ok);

    bool bootSectorDirty;   // the root cluster changed in the copy
};

#endif
