// FAT_RepertoireSecteur.h -- the root directory of FAT12 and FAT16, in its
// fixed sectors after the FATs.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_REPERTOIRE_SECTEUR_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_REPERTOIRE_SECTEUR_H

#include "filesystems/fat/FAT_Repertoire.h"

// Its capacity never changes: a full root refuses new entries (ENOSPC).
class FAT_RepertoireSecteur : public FAT_Repertoire
{
public:
    // Identifier 0. Reads and parses the sectors; *failed on a read error.
    FAT_RepertoireSecteur(FAT_Driver* driver, uint64_t firstSector, uint32_t sectorCount,
                          bool* failed);

    bool allocateEntrySlots(uint32_t last, bool* grown) override;
    bool locateEntrySlots(uint32_t slot, uint64_t* sector, uint32_t* offset) override;

    uint64_t firstSector;
    uint32_t sectorCount;

protected:
    uint32_t capacitySlots() override;
};

#endif
