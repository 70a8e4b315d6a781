// FAT_RepertoireSecteur.cpp -- the fixed root of FAT12 and FAT16.
#include "filesystems/fat/FAT_RepertoireSecteur.h"

#include <cerrno>

#include "filesystems/fat/FAT_Driver.h"

// Reads the sectors one at a time into the cluster buffer and parses each until the end mark. A
// failed read empties the list and leaves *failed true.
FAT_RepertoireSecteur::FAT_RepertoireSecteur(FAT_Driver* driver, uint64_t firstSector_,
                                             uint32_t sectorCount_, bool* failed)
    : FAT_Repertoire(driver, 0), firstSector(firstSector_), sectorCount(sectorCount_)
{
    *failed = true;
    FatSlotParser parser(0);
    uint32_t bytes = driver->getLayout().bytesPerSector;
    unsigned char* buffer = (unsigned char*)driver->clusterBuffer.data();
    for (uint32_t i = 0; i < sectorCount; ++i) {
        if (!driver->readSector(firstSector + i, buffer)) {
            clearEntries();
            return;
        }
        if (parse(parser, buffer, bytes, firstSector + i))
            break;
    }
    finishParse(parser);
    *failed = false;
}

uint32_t FAT_RepertoireSecteur::capacitySlots()
{
    // The capacity is fixed: 32 sectors of 512 bytes hold 512 slots of 32 bytes.
    return (uint32_t)((uint64_t)sectorCount * fatDriver()->getLayout().bytesPerSector / kFatSlotSize);
}

bool FAT_RepertoireSecteur::allocateEntrySlots(uint32_t last, bool* grown)
{
    *grown = false;
    // This directory never grows, so *grown stays false and any slot past the capacity is refused.
    if (last > capacitySlots()) {
        driver->errorCode = ENOSPC;
        return false;
    }
    return true;
}

bool FAT_RepertoireSecteur::locateEntrySlots(uint32_t slot, uint64_t* sector, uint32_t* offset)
{
    // Slots past the capacity are refused with EINVAL. For slot 17 with 512-byte sectors the byte
    // position is 512, which gives firstSector + 1 at offset 0.
    if (slot == 0 || slot > capacitySlots()) {
        driver->errorCode = EINVAL;
        return false;
    }
    uint32_t bytes = fatDriver()->getLayout().bytesPerSector;
    uint64_t at = (uint64_t)(slot - 1) * kFatSlotSize;
    *sector = firstSector + at / bytes;
    *offset = (uint32_t)(at % bytes);
    return true;
}
