// Flux_FAT32.h -- the FAT32 save stream (header filesystem type 3): the
// backup boot sector and the information sector follow the boot sector.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT32_H
#define TARVELKIT_FILESYSTEMS_FAT_FLUX_FAT32_H

#include "filesystems/fat/Flux_FAT.h"

class Flux_FAT32 : public Flux_FAT
{
public:
    Flux_FAT32(Support_Bloc* support, bool reading, bool sameDescription, uint64_t minimumSize,
               uint64_t maximumSize);
    Flux_FAT32(const Flux_FAT32& other) = default;

    Flux_Bloc* clone() override;
    bool openFatDriver(char** error) override;
    // The boot sector as for the other widths; the backup boot sector
    // becomes its copy; both information sectors forget their counts.
    void adaptToDestinationSize(unsigned char* sectors, uint64_t count) override;
    void reportSavedReservedSectors(const unsigned char* sectors, uint64_t count) override;
    // The boot and information sectors and their backups, else the FATs.
    void listMirrorSectors(uint64_t sector, T_SectorList& copies) override;

private:
    // Leaves a sector without the three signatures as it is.
    void forgetFreeCounts(unsigned char* info, bool copy);
    // An information sector without them is reported, whatever the restore.
    bool checkInfoSector(const unsigned char* info, bool copy);
};

#endif
