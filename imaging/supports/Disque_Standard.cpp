// Disque_Standard.cpp -- the disk reached by cylinder, head and sector:
// extra cylinders, the CHS check of its table and its CHS-bounded probe.
#include "imaging/supports/Disque_Standard.h"

#include <cstdlib>

#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "host/DiskLists.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// The highest cylinder a CHS address can hold; no probe or count goes past it.
const uint64_t kLastChsCylinder = 1023;
// Extra cylinders are counted in a uint8_t, in the header byte as well, so at most 255 are added.
const int kMostExtraCylinders = 255;

}  // namespace

Disque_Standard::Disque_Standard(uint8_t diskNumber, const T_Geometry& geometry)
    : Disque(diskNumber, geometry), extraCylinders(0)
{
    // Only a disk of the machine is probed; a simulated disk, numbered from diskCount() on, keeps
    // its geometry.
    if (diskNumber >= diskCount())
        return;
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    // The extra cylinders are found before the size test, so that test starts from the enlarged
    // geometry.
    if (options != nullptr && options->getTestDiskSize(diskNumber))
        probeExtraCylinders();
    testDiskSize();
}

Disque_Standard::Disque_Standard(uint8_t diskNumber, const T_Geometry& geometry,
                                 uint8_t extraCylinders)
    : Disque(diskNumber, geometry), extraCylinders(extraCylinders)
{
}

Disque_Standard::~Disque_Standard()
{
    releaseOrClose();
}

Disque_Standard* Disque_Standard::acquire(unsigned flags)
{
    acquireConst(flags);
    return this;
}

const Disque_Standard* Disque_Standard::acquireConst(unsigned flags) const
{
    Disque::acquireConst(flags);
    return this;
}

// The BIOS may report fewer cylinders than the disk has: each whole
// cylinder after the reported end that can be read is added.
void Disque_Standard::probeExtraCylinders()
{
    // The CHS of the last reported sector is its last head, last sector and last cylinder;
    // chsToLba turns it into its sector number.
    T_Chs last = { (uint8_t)geometry.lastHead, (uint16_t)geometry.sectorsPerTrack,
                   (uint16_t)geometry.lastCylinder };
    uint64_t lastSector = chsToLba(last);
    uint64_t cylinder = heads * sectorsPerTrack;
    // Each pass asks for the reported end plus k+1 whole cylinders. With 16 heads and 63 sectors a
    // cylinder is 1008 sectors, so the first pass tries lastSector+1+1008. The loop stops at the
    // first failure, at cylinder 1023 or after 255 cylinders.
    for (int k = 0; geometry.lastCylinder < kLastChsCylinder && k < kMostExtraCylinders; ++k) {
        if (!trySectorCount(lastSector + 1 + cylinder * (uint64_t)(k + 1)))
            break;
        ++geometry.lastCylinder;
        ++extraCylinders;
    }
    setCylinders(geometry.lastCylinder + 1);
}

char* Disque_Standard::getText(int kind)
{
    if (kind != 1)
        return Disque::getText(kind);
    char* size = sizeText((uint64_t)sectorSize * sectorCount, true, true);
    char* text = formatAllocated(messageText(msgDiskStandardLine), (unsigned)diskNumber, size);
    free(size);
    return text;
}

int Disque_Standard::fillHeaderDescription(EnTete::T_Header* header)
{
    int type = Disque::fillHeaderDescription(header);
    header->auxiliaryByte = extraCylinders;
    return type;
}

bool Disque_Standard::readSectors(uint64_t /*first*/, uint32_t /*count*/, void* /*buffer*/,
                                  ErrorCallback /*callback*/)
{
    return false;
}

bool Disque_Standard::writeSectors(uint64_t /*first*/, uint32_t /*count*/, const void* /*buffer*/,
                                   ErrorCallback /*callback*/)
{
    return false;
}

char* Disque_Standard::sectorAddressText(uint64_t sector) const
{
    T_Chs chs = lbaToChs(sector);
    return formatAllocated("%u/%u/%u", (unsigned)chs.cylinder, (unsigned)chs.head,
                           (unsigned)chs.sector);
}

bool Disque_Standard::trySectorCount(uint64_t count)
{
    if (count == 0)
        return false;
    T_Chs last = lbaToChs(count - 1);
    // The round trip catches a count whose last sector has no exact CHS address. The count 0 is
    // refused first, since count-1 would wrap.
    if (last.cylinder > kLastChsCylinder || chsToLba(last) != count - 1)
        return false;
    return Disque::trySectorCount(count);
}

int Disque_Standard::cylindersToCover(const Partition* partition) const
{
    const Partition::T_PartitionEntry& entry = partition->getEntry();
    T_Chs start = { entry.startHead, entry.startSector, entry.startCylinder };
    T_Chs end = { entry.endHead, entry.endSector, entry.endCylinder };
    if (!isValidChs(start) || !isValidChs(end))
        return -1;
    uint64_t first = chsToLba(start);
    uint64_t last = chsToLba(end);
    // A CHS start that does not match the partition's first sector means the CHS values cannot be
    // trusted.
    if (last < first || first != partition->getFirstSector())
        return -1;
    uint64_t count = partition->getSectorCount();
    uint64_t covered = last - first + 1;
    if (covered == count)
        return 0;
    // The table may stop at the reported last cylinder while the partition
    // runs into the cylinders found beyond it.
    uint64_t lowest = geometry.lastCylinder > extraCylinders
                          ? geometry.lastCylinder - extraCylinders
                          : 0;
    // The only accepted mismatch is a table stopping short: it ends on the last head and sector of
    // a cylinder between the reported end and the present last cylinder.
    if (covered > count || entry.endHead != geometry.lastHead ||
        entry.endSector != sectorsPerTrack || entry.endCylinder < lowest ||
        entry.endCylinder >= geometry.lastCylinder)
        return -1;
    uint64_t cylinder = heads * sectorsPerTrack;
    // t counts the cylinders beyond the table's end. With a cylinder of 1008 sectors, covered
    // 100800 and count 102816, t=1 reaches 101808 and t=2 reaches 102816, so 2 is returned.
    // Overshooting the count gives -1.
    for (int t = 1; t <= kMostExtraCylinders; ++t) {
        if ((uint64_t)entry.endCylinder + t > geometry.lastCylinder)
            break;
        uint64_t reach = covered + (uint64_t)t * cylinder;
        if (reach >= count)
            return reach == count ? t : -1;
    }
    return -1;
}

Disque::T_PartitionList Disque_Standard::readPartitionTable(bool* validMbr, bool* validTable,
                                                            bool* isGpt,
                                                            T_SectorList* tableSectors,
                                                            bool allowGrowth)
{
    T_PartitionList partitions =
        Disque::readPartitionTable(validMbr, validTable, isGpt, tableSectors, allowGrowth);
    size_t i = 0;
    while (i < partitions.getSize()) {
        Partition* partition = partitions[i];
        int t = cylindersToCover(partition);
        if (t >= 0) {
            // The partition keeps the number of cylinders it runs past its CHS end.
            partition->setExtraCylinders((uint8_t)t);
            ++i;
            continue;
        }
        // Any partition left out marks the table invalid for the caller.
        if (validTable != nullptr)
            *validTable = false;
        // A logical partition or a primary that is not extended is dropped alone; i stays put
        // because the next one shifts into place.
        if (partition->getParent() != nullptr || !partition->isExtended()) {
            partitions.remove(i);
            partition->release(0);
            continue;
        }
        // An extended partition goes with every logical partition in it;
        // they follow it in the sorted list.
        uint32_t mainNumber = partition->getMainNumber();
        size_t j = 0;
        while (j < partitions.getSize()) {
            Partition* other = partitions[j];
            if (other->getMainNumber() == mainNumber) {
                partitions.remove(j);
                // Partitions removed before i shift the rest down, so i is moved back to keep
                // pointing at the same next partition. The extended partition itself, at j equal
                // to i, is removed without moving i.
                if (j < i)
                    --i;
                other->release(0);
            } else {
                ++j;
            }
        }
    }
    return partitions;
}
