// MbrPartitionReader.cpp -- the partitions of a master boot record and of
// the chains of extended boot records behind its extended partitions.
#include "imaging/supports/Disque.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/ChsRules.h"
#include "imaging/supports/PartitionTypes.h"
#include "imaging/supports/Partition_MBR.h"

namespace {

const size_t kEntriesOffset = 446;
const size_t kEntryBytes = 16;

// A disk never gets more partitions than this, primaries included.
const size_t kMostPartitions = 255;

// One 16-byte entry of a boot record, as it lies in the sector.
struct T_RawEntry
{
    uint8_t startHead;
    uint16_t startChs;
    uint8_t type;
    uint8_t endHead;
    uint16_t endChs;
    uint32_t firstSector;
    uint32_t sectorCount;
};

T_RawEntry rawEntry(const unsigned char* sector, int index)
{
    const unsigned char* p = sector + kEntriesOffset + index * kEntryBytes;
    T_RawEntry entry;
    entry.startHead = p[1];
    entry.startChs = readLe16(p + 2);
    entry.type = p[4];
    entry.endHead = p[5];
    entry.endChs = readLe16(p + 6);
    entry.firstSector = readLe32(p + 8);
    entry.sectorCount = readLe32(p + 12);
    return entry;
}

bool isEmpty(const T_RawEntry& entry)
{
    return entry.type == 0 || entry.sectorCount == 0;
}

Support_Bloc::T_Chs startChs(const T_RawEntry& entry)
{
    unsigned sector = 0;
    unsigned cylinder = 0;
    unpackChsWord(entry.startChs, &sector, &cylinder);
    Support_Bloc::T_Chs chs = { entry.startHead, (uint16_t)sector, (uint16_t)cylinder };
    return chs;
}

// The partition record of an entry whose first sector counts from base.
Partition::T_PartitionEntry partitionEntry(const T_RawEntry& raw, uint8_t mainNumber,
                                           uint8_t extendedNumber, uint64_t base)
{
    Partition::T_PartitionEntry entry;
    memset(&entry, 0, sizeof(entry));
    entry.mainNumber = mainNumber;
    entry.extendedNumber = extendedNumber;
    entry.partitionType = raw.type;
    unsigned sector = 0;
    unsigned cylinder = 0;
    unpackChsWord(raw.startChs, &sector, &cylinder);
    entry.startSector = (uint16_t)sector;
    entry.startCylinder = (uint16_t)cylinder;
    entry.startHead = raw.startHead;
    unpackChsWord(raw.endChs, &sector, &cylinder);
    entry.endSector = (uint16_t)sector;
    entry.endCylinder = (uint16_t)cylinder;
    entry.endHead = raw.endHead;
    entry.firstSector = base + raw.firstSector;
    entry.sectorCount = raw.sectorCount;
    return entry;
}

// Reads a boot record; false when it cannot be read or lacks the mark.
bool readBootRecord(Disque* disk, uint64_t sector, unsigned char* buffer)
{
    if (!disk->readSectorsChecked(sector, 1, buffer, nullptr))
        return false;
    return buffer[510] == 0x55 && buffer[511] == 0xAA;
}

bool isListed(const Disque::T_SectorList& sectors, uint64_t sector)
{
    for (size_t i = 0; i < sectors.getSize(); ++i)
        if (sectors[i] == sector)
            return true;
    return false;
}

// The sector of a chain's record: where the entry points, or where its
// start CHS points on a disk reached by CHS. False for an invalid CHS.
bool recordSector(Disque* disk, const T_RawEntry& entry, uint64_t base, uint64_t* sector)
{
    if (disk->getChsAccess() != 1) {
        *sector = base + entry.firstSector;
        return true;
    }
    Support_Bloc::T_Chs chs = startChs(entry);
    if (!disk->isValidChs(chs))
        return false;
    *sector = disk->chsToLba(chs);
    return true;
}

// Walks the chain of the extended partition extended. Entry 1 of each
// record may be a logical partition, counted from the record's own sector;
// the link to the next record is entry 2 when entry 1 made a partition,
// else entry 1, counted from the start of the extended partition.
//
// A chain of records that make no partition could lead back to an earlier
// record and would never reach the partition limit: the walk also ends at
// a record sector that has been read already.
void walkExtendedChain(Disque* disk, Partition* extended, uint32_t* logicalNumber,
                       Disque::T_PartitionList* partitions, Disque::T_SectorList* tableSectors,
                       unsigned char* buffer)
{
    const Partition::T_PartitionEntry& own = extended->getEntry();
    uint64_t base = extended->getFirstSector();
    uint64_t record = base;
    if (disk->getChsAccess() == 1) {
        Support_Bloc::T_Chs chs = { own.startHead, own.startSector, own.startCylinder };
        if (!disk->isValidChs(chs))
            return;
        record = disk->chsToLba(chs);
    }
    if (!readBootRecord(disk, record, buffer))
        return;
    tableSectors->add(record);
    if (partitions->getSize() >= kMostPartitions)
        return;

    uint8_t extendedNumber = 1;
    for (;;) {
        T_RawEntry first = rawEntry(buffer, 0);
        bool made = false;
        if (!isExtendedPartitionType(first.type) && !isEmpty(first)) {
            Partition::T_PartitionEntry entry = partitionEntry(
                first, (uint8_t)extended->getNumber(), extendedNumber, record);
            partitions->add(Partition_MBR::findOrCreate(disk, *logicalNumber, entry, extended));
            ++*logicalNumber;
            ++extendedNumber;
            made = true;
        }
        T_RawEntry link = rawEntry(buffer, made ? 1 : 0);
        if (!isExtendedPartitionType(link.type))
            return;
        uint64_t next = 0;
        if (!recordSector(disk, link, base, &next) || isListed(*tableSectors, next))
            return;
        if (!readBootRecord(disk, next, buffer))
            return;
        tableSectors->add(next);
        record = next;
        if (partitions->getSize() >= kMostPartitions)
            return;
    }
}

}  // namespace

Disque::T_PartitionList readMbrPartitions(Disque* disk, bool* validMbr, bool* validTable,
                                          Disque::T_SectorList* tableSectors)
{
    Disque::T_PartitionList partitions;
    *validMbr = true;
    *validTable = true;
    tableSectors->removeAll();

    size_t sectorSize = disk->getSectorSize();
    if (sectorSize < 512) {
        *validMbr = false;
        *validTable = false;
        return partitions;
    }
    unsigned char* buffer = static_cast<unsigned char*>(allocMemory(sectorSize));
    if (!readBootRecord(disk, 0, buffer)) {
        *validMbr = false;
        *validTable = false;
        free(buffer);
        return partitions;
    }
    tableSectors->add(0);

    // Slots keep their numbers: an empty slot leaves a gap.
    for (int slot = 1; slot <= 4; ++slot) {
        T_RawEntry raw = rawEntry(buffer, slot - 1);
        if (isEmpty(raw))
            continue;
        Partition::T_PartitionEntry entry = partitionEntry(raw, (uint8_t)slot, 0, 0);
        partitions.add(Partition_MBR::findOrCreate(disk, (uint32_t)slot, entry, nullptr));
    }

    // Logical partitions are numbered on from 5 across every extended
    // partition of the disk.
    uint32_t logicalNumber = 5;
    size_t primaryCount = partitions.getSize();
    for (size_t i = 0; i < primaryCount; ++i)
        if (partitions[i]->isExtended())
            walkExtendedChain(disk, partitions[i], &logicalNumber, &partitions, tableSectors,
                              buffer);
    free(buffer);
    return partitions;
}
