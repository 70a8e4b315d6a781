// GptPartitionReader.cpp -- the partitions of a GUID partition table,
// accepted only when both headers and both entry arrays agree.
#include "imaging/supports/Disque.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/GptHeader.h"
#include "imaging/supports/Partition_GPT.h"

namespace {

// Entry layout.
const size_t kTypeGuidOffset = 0;
const size_t kUniqueGuidOffset = 16;
const size_t kFirstLbaOffset = 32;
const size_t kLastLbaOffset = 40;
const size_t kAttributesOffset = 48;

// The table-sector list holds every sector in front of the primary array
// and from the backup array to the backup header. A header may place its
// arrays anywhere, so a crafted one could ask for a list of billions of
// sectors; a table that spreads wider than this is not taken as a GPT.
const uint64_t kMostTableSectors = (uint64_t)1 << 20;

bool isZero(const unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The sectors of an entry array, or null when they cannot all be read.
// The array comes from the disk: its allocation may fail, and then the
// table is simply not a valid GPT.
unsigned char* readEntryArray(Disque* disk, uint64_t first, uint64_t sectors)
{
    uint64_t bytes = sectors * disk->getSectorSize();
    if (bytes > (uint64_t)SIZE_MAX)
        return nullptr;
    unsigned char* array = static_cast<unsigned char*>(malloc(bytes != 0 ? (size_t)bytes : 1));
    if (array == nullptr)
        return nullptr;
    if (!disk->readSectorsChecked(first, sectors, array, nullptr)) {
        free(array);
        return nullptr;
    }
    return array;
}

// The primary entry array (owned by the caller) when both arrays can be
// read, are equal and the primary's CRC is right; else null.
unsigned char* agreeingEntryArray(Disque* disk, const GptHeader& primary, const GptHeader& backup,
                                  uint64_t arraySectors)
{
    size_t bytes = (size_t)primary.entryCount * kGptEntrySize;
    unsigned char* main = readEntryArray(disk, primary.entriesLba, arraySectors);
    if (main == nullptr)
        return nullptr;
    unsigned char* copy = readEntryArray(disk, backup.entriesLba, arraySectors);
    bool agree = copy != nullptr && memcmp(main, copy, bytes) == 0;
    if (agree) {
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, main, (uInt)bytes);
        agree = (uint32_t)crc == primary.entriesCrc;
    }
    free(copy);
    if (!agree) {
        free(main);
        return nullptr;
    }
    return main;
}

void addRange(Disque::T_SectorList* sectors, uint64_t first, uint64_t last)
{
    for (uint64_t sector = first; sector <= last; ++sector)
        sectors->add(sector);
}

// The partition of entry index (from 1), or null for an entry that is not
// used or lies outside the usable area.
Partition* entryPartition(Disque* disk, const GptHeader& primary, const unsigned char* raw,
                          uint32_t index)
{
    if (isZero(raw + kUniqueGuidOffset, 16))
        return nullptr;
    uint64_t firstLba = readLe64(raw + kFirstLbaOffset);
    uint64_t lastLba = readLe64(raw + kLastLbaOffset);
    if (firstLba > lastLba || firstLba < primary.firstUsableLba ||
        lastLba > primary.lastUsableLba)
        return nullptr;

    Partition::T_PartitionEntry entry;
    memset(&entry, 0, sizeof(entry));
    entry.mainNumber = (uint8_t)index;
    Support_Bloc::T_Chs start = disk->lbaToChs(firstLba);
    Support_Bloc::T_Chs end = disk->lbaToChs(lastLba);
    entry.startSector = start.sector;
    entry.startCylinder = start.cylinder;
    entry.startHead = start.head;
    entry.endSector = end.sector;
    entry.endCylinder = end.cylinder;
    entry.endHead = end.head;
    entry.firstSector = firstLba;
    entry.sectorCount = lastLba - firstLba + 1;
    return Partition_GPT::findOrCreate(disk, index, entry, readLe64(raw + kAttributesOffset),
                                       raw + kTypeGuidOffset, raw + kUniqueGuidOffset);
}

}  // namespace

Disque::T_PartitionList readGptPartitions(Disque* disk, bool* valid,
                                          Disque::T_SectorList* tableSectors, bool allowGrowth)
{
    Disque::T_PartitionList partitions;
    *valid = true;
    tableSectors->removeAll();

    unsigned sectorSize = disk->getSectorSize();
    if (sectorSize < sizeof(GptHeader)) {
        *valid = false;
        return partitions;
    }
    unsigned char* primarySector = static_cast<unsigned char*>(allocMemory(sectorSize));
    unsigned char* backupSector = static_cast<unsigned char*>(allocMemory(sectorSize));
    const GptHeader* primary = reinterpret_cast<const GptHeader*>(primarySector);
    const GptHeader* backup = reinterpret_cast<const GptHeader*>(backupSector);

    if (!disk->readSectorsChecked(1, 1, primarySector, nullptr) ||
        !checkGptHeader(primary, sectorSize, 1, nullptr)) {
        *valid = false;
        free(primarySector);
        free(backupSector);
        return partitions;
    }

    // The size test lets the disk grow to hold the backup header.
    uint64_t countBefore = disk->getSectorCount();
    uint64_t alternate = primary->alternateLba;
    if (allowGrowth && alternate != UINT64_MAX)
        disk->trySectorCount(alternate + 1);
    if (!disk->readSectorsChecked(alternate, 1, backupSector, nullptr)) {
        *valid = false;
        disk->setSectorCount(countBefore);
    } else if (!checkGptHeader(backup, sectorSize, alternate, primary)) {
        *valid = false;
    }

    // Sized in 64 bits: the header check keeps the array below the
    // largest block the program allocates.
    uint64_t arraySectors =
        ((uint64_t)primary->entryCount * kGptEntrySize + sectorSize - 1) / sectorSize;
    if (*valid) {
        uint64_t primaryEnd = primary->entriesLba + arraySectors;   // no wrap: checked
        if (primaryEnd > kMostTableSectors || alternate - backup->entriesLba >= kMostTableSectors)
            *valid = false;
    }
    unsigned char* array = nullptr;
    if (*valid) {
        addRange(tableSectors, 0, primary->entriesLba + arraySectors - 1);
        addRange(tableSectors, backup->entriesLba, alternate);
        array = agreeingEntryArray(disk, *primary, *backup, arraySectors);
        *valid = array != nullptr;
    }
    if (!*valid) {
        tableSectors->removeAll();
    } else {
        for (uint32_t index = 1; index <= primary->entryCount; ++index) {
            Partition* partition =
                entryPartition(disk, *primary, array + (size_t)(index - 1) * kGptEntrySize, index);
            if (partition != nullptr)
                partitions.add(partition);
        }
        free(array);
    }
    free(primarySector);
    free(backupSector);
    return partitions;
}
