// DiskPartitionTable.cpp -- a disk's partition table as a whole: MBR or the
// GPT it protects, the order and consistency of the partitions, their
// device names, busy partitions, and the disk's signature and GUID.
#include "imaging/supports/Disque.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/StringArray.h"
#include "host/DiskLists.h"
#include "host/PartitionDeviceNames.h"
#include "imaging/supports/GptHeader.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/SupportBlocManager.h"

namespace {

// The MBR partition type of a GPT's protective entry.
const uint8_t kProtectiveType = 0xEE;

// Selection sort by first sector: for each position, the first of the
// smallest first sectors from there on is swapped into it.
void sortByFirstSector(Disque::T_PartitionList& partitions)
{
    size_t count = partitions.getSize();
    for (size_t i = 0; i < count; ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < count; ++j)
            if (partitions[j]->getFirstSector() < partitions[smallest]->getFirstSector())
                smallest = j;
        if (smallest != i) {
            Partition* held = partitions[i];
            partitions[i] = partitions[smallest];
            partitions[smallest] = held;
        }
    }
}

// Whether the sorted partitions form a table: none starts at sector 0,
// none starts before the end of the one before, a primary does not start
// inside an extended partition, a logical one lies inside its extended
// partition, and (unless the disk may grow) none runs past the end.
bool isConsistent(const Disque::T_PartitionList& partitions, uint64_t diskSectors,
                  bool allowGrowth)
{
    if (partitions.getSize() == 0)
        return true;
    if (partitions[0]->getFirstSector() == 0)
        return false;
    uint64_t boundary = 0;         // the next partition must not start before
    uint64_t extendedEnd = 0;      // end of the current extended partition
    // Example: primary 2048-4096, extended 4096-14096, logical 6144-8144, then a primary at 14096.
    // The extended sets the boundary to its own start so its logical partitions may follow, the
    // logical must end by 14096, and the last primary may start at the extended's end.
    for (size_t i = 0; i < partitions.getSize(); ++i) {
        Partition* partition = partitions[i];
        uint64_t first = partition->getFirstSector();
        uint64_t end = first + partition->getSectorCount();
        if (i > 0 && first < boundary)
            return false;
        // Partitions without a parent are primary or extended; one that starts inside the current
        // extended partition is refused.
        if (partition->getParent() == nullptr) {
            if (extendedEnd != 0 && first < extendedEnd)
                return false;
            if (partition->isExtended()) {
                boundary = first;
                extendedEnd = end;
            } else {
                extendedEnd = 0;
                boundary = end;
            }
        } else {
            if (end > extendedEnd)
                return false;
            boundary = end;
        }
    }
    // allowGrowth skips the disk-end test, for a disk that may be larger than sectorCount says.
    return allowGrowth || boundary <= diskSectors;
}

bool endsWithMark(const unsigned char* sector)
{
    // The 0x55 0xAA boot mark at bytes 510-511.
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

}  // namespace

// Each partition is released with 0 before the list is emptied; the list object itself stays
// usable.
void releasePartitions(Disque::T_PartitionList* partitions)
{
    for (size_t i = 0; i < partitions->getSize(); ++i)
        (*partitions)[i]->release(0);
    partitions->removeAll();
}

void dropBusyPartitions(Disque::T_PartitionList* partitions)
{
    // i advances only when the partition at it stays, so the one that moves into a freed slot is
    // checked too; each dropped partition leaves the list before it is released.
    size_t i = 0;
    while (i < partitions->getSize()) {
        Partition* partition = (*partitions)[i];
        if (SupportBlocManager::conflicts(partition, false)) {
            partitions->remove(i);
            partition->release(0);
        } else {
            ++i;
        }
    }
}

Disque::T_PartitionList Disque::readPartitionTable(bool* validMbr, bool* validTable, bool* isGpt,
                                                   T_SectorList* tableSectors, bool allowGrowth)
{
    bool mbr = false;
    bool table = false;
    bool gpt = false;
    T_SectorList sectors;
    T_PartitionList partitions = readMbrPartitions(this, &mbr, &table, &sectors);

    // A GPT is read only when the MBR holds exactly one entry, of protective type, starting at
    // sector 1.
    if (mbr && table && partitions.getSize() == 1 &&
        partitions[0]->getEntry().partitionType == kProtectiveType &&
        partitions[0]->getFirstSector() == 1) {
        bool gptValid = false;
        T_SectorList gptSectors;
        T_PartitionList gptPartitions = readGptPartitions(this, &gptValid, &gptSectors, allowGrowth);
        if (gptValid) {
            // The MBR's partitions are released before the list is replaced, so only the GPT's are
            // handed back.
            releasePartitions(&partitions);
            partitions = gptPartitions;
            sectors = gptSectors;
            gpt = true;
        } else {
            // A GPT that fails any check leaves the protective partition.
            releasePartitions(&gptPartitions);
            table = true;
        }
    }

    // Device names are matched by first sector and count, so it does not matter that this runs
    // before sorting and checking.
    mapPartitionDevices(&partitions);
    sortByFirstSector(partitions);
    // A table whose partitions overlap or break nesting yields an empty list and validTable false,
    // while validMbr may stay true.
    if (!isConsistent(partitions, sectorCount, allowGrowth)) {
        releasePartitions(&partitions);
        table = false;
    }

    if (validMbr != nullptr)
        *validMbr = mbr;
    if (validTable != nullptr)
        *validTable = table;
    if (isGpt != nullptr)
        *isGpt = gpt;
    // Table sectors are handed out only with a valid table; otherwise the caller's list is
    // emptied.
    if (tableSectors != nullptr) {
        if (table)
            *tableSectors = sectors;
        else
            tableSectors->removeAll();
    }
    return partitions;
}

bool Disque::readMbrSignature(uint32_t* signature)
{
    *signature = 0;
    // A sector under 512 bytes cannot hold both the signature and the mark.
    if (sectorSize < 512)
        return false;
    unsigned char* sector = static_cast<unsigned char*>(allocMemory(sectorSize));
    bool found = readSectorsChecked(0, 1, sector, nullptr) && endsWithMark(sector);
    // The signature is the little-endian 32-bit word at bytes 440-443: for example, bytes 78 56 34
    // 12 give 0x12345678.
    if (found)
        *signature = (uint32_t)sector[440] | ((uint32_t)sector[441] << 8) |
                     ((uint32_t)sector[442] << 16) | ((uint32_t)sector[443] << 24);
    free(sector);
    return found;
}

bool Disque::readGptDiskGuid(uint8_t guid[16])
{
    memset(guid, 0, 16);
    // The GPT header is read from sector 1 and must pass checkGptHeader before its disk GUID is
    // copied; otherwise the zeroed GUID and false are returned.
    if (sectorSize < sizeof(GptHeader))
        return false;
    unsigned char* sector = static_cast<unsigned char*>(allocMemory(sectorSize));
    const GptHeader* header = reinterpret_cast<const GptHeader*>(sector);
    bool found = readSectorsChecked(1, 1, sector, nullptr) &&
                 checkGptHeader(header, sectorSize, 1, nullptr);
    if (found)
        memcpy(guid, header->diskGuid, 16);
    free(sector);
    return found;
}

namespace {

// The disk's side of a search for partition names: one search, one list
// of the extents named so far.
class DiskPartitionNames : public PartitionNameSink
{
public:
    DiskPartitionNames(Disque* disk, Disque::T_PartitionList* partitions)
        : disk_(disk), partitions_(partitions)
    {
    }

    // This reports whether a list came with the search; without one, extent names end up on the
    // disk.
    bool namesPartitions() const override { return partitions_ != nullptr; }
    size_t partitionCount() const override { return partitions_->getSize(); }
    unsigned partitionNumber(size_t index) const override { return (unsigned)(*partitions_)[index]->getNumber(); }
    bool isDiskName(const char* path) const override { return disk_->hasName(path); }

    void namePartition(size_t index, const char* name) override { (*partitions_)[index]->addName(name, true); }
    void nameDisk(const char* name) override { disk_->addName(name, false); }
    void nameExtent(const char* name, bool extentKnown, uint64_t startBytes, uint64_t lengthBytes) override
    {
        disk_->addPartitionDeviceName(name, extentKnown, startBytes, lengthBytes, partitions_, &mappings_);
    }

private:
    Disque* disk_;
    Disque::T_PartitionList* partitions_;
    // Holds the extents named during this one search, so a second name for the same extent is
    // dropped in addPartitionDeviceName.
    Disque::T_MappingList mappings_;
};

}  // namespace

void Disque::mapPartitionDevices(T_PartitionList* partitions)
{
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    // Skipped when the options turn partition devices off, or when a given list is empty; a null
    // list still lets names reach the disk.
    if (options != nullptr && !options->getUsePartitionDevices())
        return;
    if (partitions != nullptr && partitions->getSize() == 0)
        return;
    DiskPartitionNames names(this, partitions);
    findPartitionDeviceNames(diskNumber, &names);
}

void Disque::addPartitionDeviceName(const char* name, bool extentKnown, uint64_t startBytes, uint64_t lengthBytes,
                                    T_PartitionList* partitions, T_MappingList* mappings)
{
    uint64_t first = 0;
    uint64_t count = 0;
    // The extent counts only when it is known, non-empty and sector-aligned: for example, 512-byte
    // sectors, start 1048576 and length 524288 give first 2048 and count 1024.
    if (extentKnown && lengthBytes != 0) {
        if (startBytes % sectorSize == 0 && lengthBytes % sectorSize == 0) {
            first = startBytes / sectorSize;
            count = lengthBytes / sectorSize;
            for (size_t i = 0; i < mappings->getSize(); ++i)
                if ((*mappings)[i].firstSector == first && (*mappings)[i].sectorCount == count)
                    return;   // this extent has its name already
            if (count != 0)
                mappings->add(T_PartitionMapping{ first, count });
        }
    }
    // Without a list, the name goes to the disk whatever the extent; with one, an unusable extent
    // drops the name.
    if (partitions == nullptr) {
        addName(name, true);
        return;
    }
    if (count == 0)
        return;
    // Each partition with exactly this first sector and count receives the name.
    for (size_t i = 0; i < partitions->getSize(); ++i) {
        Partition* partition = (*partitions)[i];
        if (partition->getFirstSector() == first && partition->getSectorCount() == count)
            partition->addName(name, true);
    }
}
