// Disque.cpp -- the hard disk: construction, geometry kept in step with the
// description, texts, children, size probing and the geometry agreed by
// the partition table.
#include "imaging/supports/Disque.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "host/DiskLists.h"
#include "imaging/supports/ChsRules.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/SupportHelpTexts.h"
#include "imaging/supports/SupportMessages.h"

// The base takes a head count of lastHead + 1 and a cylinder count of lastCylinder + 1. Only
// numbers below diskCount() are host disks, so only they get a device name and the mapping of
// partition devices.
Disque::Disque(uint8_t diskNumber, const T_Geometry& geometry)
    : DescribedSupport(geometry.bytesPerSector, 0, geometry.diskSectorCount, geometry.sectorsPerTrack,
                       geometry.lastHead + 1, geometry.lastCylinder + 1, geometry.accessKind, 0xF8,
                       0x80, geometry),
      diskNumber(diskNumber), showAsDisk(true)
{
    identity = T_Identity::ofByte(kIdentityDisk, diskNumber);
    if (diskNumber < diskCount()) {
        addName(diskDeviceName(diskNumber), true);
        mapPartitionDevices(nullptr);
    }
}

Disque* Disque::acquire(unsigned flags)
{
    acquireConst(flags);
    return this;
}

const Disque* Disque::acquireConst(unsigned flags) const
{
    Support_Bloc::acquireConst(flags);
    return this;
}

int Disque::fillHeaderDescription(EnTete::T_Header* header)
{
    // The geometry is copied whole into the header, with both reserved fields zeroed.
    int type = Support_Bloc::fillHeaderDescription(header);
    header->diskNumber = diskNumber;
    header->diskDescription = geometry;
    header->diskDescription.reserved1 = 0;
    header->diskDescription.reserved2 = 0;
    return type;
}

void Disque::applyOptions()
{
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    // Options written back name the disk by its number.
    if (options != nullptr)
        options->setDisk(diskNumber);
}

bool Disque::isSameDescription(const T_Geometry& saved) const
{
    // Being the same needs an equal sector count on top of an accepted description; a larger disk
    // is accepted but not the same.
    return acceptsDescription(saved) && geometry.diskSectorCount == saved.diskSectorCount;
}

bool Disque::acceptsDescription(const T_Geometry& saved) const
{
    // The cylinder count is not compared, so a disk with 2000 sectors accepts a 1500-sector backup
    // that has the same heads, sectors per track, sector size and access kind.
    return geometry.lastHead == saved.lastHead &&
           geometry.sectorsPerTrack == saved.sectorsPerTrack &&
           geometry.bytesPerSector == saved.bytesPerSector &&
           geometry.accessKind == saved.accessKind &&
           geometry.diskSectorCount >= saved.diskSectorCount;
}

// Texts

char* Disque::getText(int kind)
{
    // Kinds 2, 9 and 15 give null for the side that showAsDisk rules out, and kinds 7 and 8 switch
    // wording with it.
    switch (kind) {
    case 0:
        return formatAllocated(messageText(msgDiskTitle), (unsigned)diskNumber);
    case 1:
        // Only the subclasses know their access.
        return Support_Bloc::getText(kind);
    case 2:
        return showAsDisk ? duplicateString(messageText(msgDiskKind)) : nullptr;
    case 4:
        return formatAllocated(messageText(msgDiskId), (unsigned)diskNumber);
    case 5:
    case 6:
        return formatAllocated(messageText(msgDiskOptions), (unsigned)diskNumber);
    case 7:
        return duplicateString(messageText(showAsDisk ? msgElementSourceChoice
                                                      : msgElementPartToSave));
    case 8:
        return duplicateString(messageText(showAsDisk ? msgElementList : msgElementWhatToSave));
    case 9:
        return showAsDisk ? duplicateString(messageText(msgDiskHeading)) : nullptr;
    case 14:
        return duplicateString(messageText(msgDiskOptionsHead));
    case 15:
        return showAsDisk ? nullptr : getVolumeLabel();
    case 16:
        return duplicateString(messageText(helpDiskChoice));
    default:
        return Support_Bloc::getText(kind);
    }
}

// Partitions as children

Partition* Disque::findPartition(uint32_t mainNumber, uint8_t extendedNumber,
                                 T_PartitionList* partitions)
{
    // Given a list, the method only searches it and releases nothing. Main numbers are compared on
    // their low byte, so 257 matches partition 1.
    if (partitions != nullptr) {
        for (size_t i = 0; i < partitions->getSize(); ++i) {
            Partition* partition = (*partitions)[i];
            if ((uint8_t)partition->getMainNumber() == (uint8_t)mainNumber &&
                partition->getExtendedNumber() == extendedNumber)
                return partition;
        }
        return nullptr;
    }
    // Without a list, the table is read here; all partitions except the one found are released, so
    // the caller owns the one returned.
    T_PartitionList own = readPartitionTable(nullptr, nullptr, nullptr, nullptr, false);
    dropBusyPartitions(&own);
    Partition* found = findPartition(mainNumber, extendedNumber, &own);
    for (size_t i = 0; i < own.getSize(); ++i)
        if (own[i] != found)
            own[i]->release(0);
    return found;
}

// When the options name a partition, the list holds that partition alone, or nothing, and the rest
// are released; otherwise every non-busy partition is listed.
Support_Bloc::T_SupportList Disque::listChildren(bool* selectedByOptions)
{
    T_PartitionList partitions = readPartitionTable(nullptr, nullptr, nullptr, nullptr, false);
    dropBusyPartitions(&partitions);
    T_SupportList result;

    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    uint32_t mainNumber = 0;
    if (selectedByOptions != nullptr) {
        *selectedByOptions = false;
        if (options != nullptr && options->getMainPart(&mainNumber)) {
            uint8_t extendedNumber = 0;
            options->getExtPart(&extendedNumber);
            *selectedByOptions = true;
            Partition* chosen = findPartition(mainNumber, extendedNumber, &partitions);
            if (chosen != nullptr)
                result.add(chosen);
            for (size_t i = 0; i < partitions.getSize(); ++i)
                if (partitions[i] != chosen)
                    partitions[i]->release(0);
            return result;
        }
    }
    for (size_t i = 0; i < partitions.getSize(); ++i)
        result.add(partitions[i]);
    return result;
}

// Size probing

bool Disque::trySectorCount(uint64_t count)
{
    // The count is refused when it is unchanged or when crossesChsLimit rejects the move. A
    // smaller count is kept without any check.
    uint64_t old = sectorCount;
    if (count == old || crossesChsLimit(old, count))
        return false;
    setSectorCount(count);
    if (count < old)
        return true;
    // The first sector that was beyond the end and the new last one must
    // both be there.
    unsigned char* buffer = static_cast<unsigned char*>(allocMemory(sectorSize));
    // Growing from 1000 to 1200 sectors reads sector 1000, the first new one, and sector 1199, the
    // new last one. If either read fails, the old count is restored.
    bool readable = readSectors(old, 1, buffer, nullptr) &&
                    readSectors(count - 1, 1, buffer, nullptr);
    free(buffer);
    if (!readable)
        setSectorCount(old);
    return readable;
}

void Disque::testDiskSize()
{
    // Probing runs only when the options ask for it on this disk.
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    if (options == nullptr || !options->getTestDiskSize(diskNumber))
        return;
    // Each round may grow the disk, which may show more of the table (a
    // GPT's backup header, logical partitions further on).
    uint64_t wanted;
    do {
        T_PartitionList partitions = readPartitionTable(nullptr, nullptr, nullptr, nullptr, true);
        // wanted is the larger of the current size and the furthest partition end, so it never
        // shrinks the disk. The loop stops when trySectorCount refuses it, either because nothing
        // changed or because the grown disk failed its reads.
        wanted = sectorCount;
        for (size_t i = 0; i < partitions.getSize(); ++i) {
            uint64_t end = partitions[i]->getFirstSector() + partitions[i]->getSectorCount();
            if (end > wanted)
                wanted = end;
        }
        releasePartitions(&partitions);
    } while (trySectorCount(wanted));
}

// Geometry agreed by the table

bool Disque::agreedTableGeometry(uint64_t* sector, uint64_t* head)
{
    // The first entry sets the end sector and end head. Every later entry without a parent must
    // match them, while entries with a parent are skipped. Any GPT partition rules out an
    // agreement, and so does an empty table.
    T_PartitionList partitions = readPartitionTable(nullptr, nullptr, nullptr, nullptr, false);
    bool agreed = false;
    uint64_t s = 0;
    uint64_t h = 0;
    bool cleared = false;
    for (size_t i = 0; i < partitions.getSize(); ++i) {
        Partition* partition = partitions[i];
        const Partition::T_PartitionEntry& entry = partition->getEntry();
        if (partition->getIdentity().kind == kIdentityGptPartition) {
            // A GPT gives no CHS values to agree on.
            cleared = true;
        } else if (i == 0) {
            s = entry.endSector;
            h = entry.endHead;
            agreed = true;
        } else if (partition->getParent() == nullptr) {
            if (entry.endSector != s || entry.endHead != h)
                cleared = true;
        }
    }
    releasePartitions(&partitions);
    if (cleared || !agreed)
        return false;
    *sector = s;
    *head = h;
    return true;
}

void Disque::adoptPartitionGeometry()
{
    uint64_t s = 0;
    uint64_t h = 0;
    if (!agreedTableGeometry(&s, &h)) {
        s = 0;
        h = 0;
        OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
        int mode = 0;
        uint32_t optionHeads = 0;
        uint32_t optionSectors = 0;
        if (options != nullptr && options->getHeadsSectors(&mode, &optionHeads, &optionSectors) &&
            optionHeads != 0 && optionSectors != 0) {
            // The options give a head count, which is turned into a last head here: 255 heads give
            // 254.
            h = optionHeads - 1;
            s = optionSectors;
        }
    }
    // Geometry is used only with 1 to 63 sectors per track and a last head of at most 255;
    // otherwise it is left unchanged. With s = 63 and h = 254, a cylinder is 16065 sectors;
    // 1000000 sectors round up to 63 cylinders, and cylinders are capped at 1024.
    if (s < 1 || s > 63 || h > 255)
        return;
    setSectorsPerTrack(s);
    setHeads(h + 1);
    uint64_t cylinder = (h + 1) * s;
    uint64_t cylinders = (sectorCount + cylinder - 1) / cylinder;
    setCylinders(cylinders < 1024 ? cylinders : 1024);
}

Support_Bloc::T_GeometryList Disque::listGeometries()
{
    T_GeometryList list = Support_Bloc::listGeometries();
    uint64_t s = 0;
    uint64_t h = 0;
    // The same ranges as in adoptPartitionGeometry decide whether the table's geometry joins the
    // base's list, with the last head turned into a head count.
    if (agreedTableGeometry(&s, &h) && s >= 1 && s <= 63 && h <= 255) {
        T_HeadsSectorsNumber table = { 3, (int)s, (int)(h + 1) };
        list.add(table);
    }
    return list;
}
