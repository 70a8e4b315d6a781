// Disque.h -- a hard disk: its number, the description written into backup
// headers, its partition table and partitions, the probing of its true size
// and of the geometry its table agrees on, and its restore checks.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISQUE_H
#define TARVELKIT_IMAGING_SUPPORTS_DISQUE_H

#include <cstdint>

#include "foundation/BasicArray.h"
#include "host/DeviceHandle.h"
#include "imaging/backup/EnTete.h"
#include "imaging/supports/DescribedSupport.h"
#include "imaging/supports/Support_Bloc.h"

class Partition;

// The subclasses fix how sectors are reached: Disque_Etendu by sector
// number through a descriptor, Disque_Standard by cylinder, head and sector.
class Disque : public DescribedSupport
{
public:
    typedef BasicArray<Partition*, Partition* const> T_PartitionList;
    // Sector numbers, in the order they were read.
    typedef BasicArray<uint64_t, uint64_t const> T_SectorList;

    // The disk is kind 1 with diskNumber as identity value; a host disk
    // number (below diskCount) gives it its device path and the device
    // nodes of its partitions as names.
    Disque(uint8_t diskNumber, const T_Geometry& geometry);

    Disque* acquire(unsigned flags) override;
    const Disque* acquireConst(unsigned flags) const override;
    T_GeometryList listGeometries() override;
    // The partitions, by first sector; with the options naming one, that
    // one alone and the flag set.
    T_SupportList listChildren(bool* selectedByOptions) override;
    // The whole disk, its MBR, the sectors before the first partition and
    // the partition table; or, for a disk that holds a filesystem directly,
    // the whole disk, the filesystem and its boot area. With
    // "filesystem=", the one stream it chooses.
    T_FluxList buildSaveStreams(bool* selectedByOptions) override;
    char* getText(int kind) override;
    int fillHeaderDescription(EnTete::T_Header* header) override;
    // The streams that restore a saved disk (or its MBR, first sectors or
    // table) onto this disk; a saved partition or drive goes to the
    // partitions, or is refused through error.
    T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* limits,
                                   bool* selectedByOptions, const char** error) override;
    void applyOptions() override;

    // The partitions of the MBR (with its extended chains) or of the GPT it
    // protects, each acquired for the caller, sorted by first sector and
    // checked for consistency. Every output may be null. allowGrowth lets
    // partitions run past the end and a GPT grow the disk to its backup
    // header: only the size test sets it.
    virtual T_PartitionList readPartitionTable(bool* validMbr, bool* validTable, bool* isGpt,
                                               T_SectorList* tableSectors, bool allowGrowth);
    // Takes count as the sector count when the sectors around the old and
    // new ends can be read; never across a CHS barrier. True when taken.
    virtual bool trySectorCount(uint64_t count);

    // The first partition of the list with these numbers, or null. With a
    // null list the disk reads its table, leaves out the busy partitions
    // and keeps only the one returned (acquired for the caller); with a
    // given list nothing is released.
    Partition* findPartition(uint32_t mainNumber, uint8_t extendedNumber,
                             T_PartitionList* partitions);
    // Grows the disk to hold its partitions, when the options ask for it.
    void testDiskSize();
    // Takes the geometry on which the CHS ends of the primary partitions
    // agree, else the one the options give.
    void adoptPartitionGeometry();
    // Heads, sectors per track, sector size and access kind equal; the
    // counts equal (isSameDescription) or this disk at least as large.
    bool isSameDescription(const T_Geometry& saved) const;
    bool acceptsDescription(const T_Geometry& saved) const;
    // Device names for the partitions, or, with a null list, the device
    // nodes of the disk's partitions as names of the disk.
    void mapPartitionDevices(T_PartitionList* partitions);
    // Where the system names partitions by their extent on the disk
    // (Windows): an extent met already during one naming search.
    struct T_PartitionMapping
    {
        uint64_t firstSector;
        uint64_t sectorCount;
    };
    typedef BasicArray<T_PartitionMapping, T_PartitionMapping const> T_MappingList;
    // Gives name, a device of the extent given in bytes (when known), to
    // the partitions of the list whose extent it covers, or with a null
    // list to the disk itself; an extent in mappings already is left
    // alone, so the first name met wins.
    void addPartitionDeviceName(const char* name, bool extentKnown, uint64_t startBytes, uint64_t lengthBytes,
                                T_PartitionList* partitions, T_MappingList* mappings);
    // The u32 at byte 440 of a valid MBR; false (and 0) without one.
    bool readMbrSignature(uint32_t* signature);
    // The disk GUID of a valid primary GPT header (16 bytes, on-disk
    // order); false (and zeros) without one.
    bool readGptDiskGuid(uint8_t guid[16]);

    uint8_t getDiskNumber() const { return diskNumber; }
    bool isShownAsDisk() const { return showAsDisk; }

protected:
    // The first sector of the first partition of an MBR table, 0 for a GPT
    // or without a valid table or partition.
    static uint64_t firstPartitionSector(bool validMbr, bool validTable, bool isGpt,
                                         const T_PartitionList& partitions);
    // The agreement walk over the primary partitions' CHS ends: true with
    // the last sector and last head they agree on.
    bool agreedTableGeometry(uint64_t* sector, uint64_t* head);

    uint8_t diskNumber;
    bool showAsDisk;
};

// The partitions of the MBR and its extended chains, in the order found;
// validMbr, validTable and tableSectors are set (none may be null).
Disque::T_PartitionList readMbrPartitions(Disque* disk, bool* validMbr, bool* validTable,
                                          Disque::T_SectorList* tableSectors);
// The partitions of a valid GPT by entry index; valid and tableSectors are
// set (neither may be null).
Disque::T_PartitionList readGptPartitions(Disque* disk, bool* valid,
                                          Disque::T_SectorList* tableSectors, bool allowGrowth);
// Releases and removes the partitions that a support being written uses.
void dropBusyPartitions(Disque::T_PartitionList* partitions);
// Releases every partition and empties the list.
void releasePartitions(Disque::T_PartitionList* partitions);

#endif
