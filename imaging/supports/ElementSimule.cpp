// ElementSimule.cpp -- the simulated element: the support of the saved kind,
// and its sectors read out of the backup through the sector map and the
// byte stream's restart points.
#include "imaging/supports/ElementSimule.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "imaging/streams/FluxOctetStateList.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/supports/DisqueExtSimulated.h"
#include "imaging/supports/DisqueStdSimulated.h"
#include "imaging/supports/DisquetteSimulated.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/PartitionGPTSimulated.h"
#include "imaging/supports/PartitionMBRSimulated.h"
#include "imaging/supports/PeripheriqueDosSimulated.h"
#include "imaging/supports/SupportMessages.h"

namespace Simul {

namespace {

// The disk of a saved disk, or the parent disk of a saved partition (no
// element: it reads nothing).
Disque* simulatedDisk(T_ElementSimule* element, const EnTete::T_Header& header)
{
    // A nonzero accessKind builds the standard simulated disk, zero builds the extended one.
    if (header.diskDescription.accessKind != 0)
        return new DisqueStdSimulated(element, header);
    return new DisqueExtSimulated(element, header);
}

// Whether a backup of that filesystem type can be simulated for the use.
bool acceptedType(int filesystemType, bool forDriver)
{
    // Whole and FAT backups are accepted for any use. ext2, NTFS, MBR, first-sector and table
    // backups are accepted only when forDriver is false. Every other type is refused.
    switch (filesystemType) {
    case EnTete::kTypeWhole:
    case EnTete::kTypeFat12:
    case EnTete::kTypeFat16:
    case EnTete::kTypeFat32:
        return true;
    case EnTete::kTypeExt2:
    case EnTete::kTypeNtfs:
    case EnTete::kTypeMbr:
    case EnTete::kTypeFirstSectors:
    case EnTete::kTypeMbrTable:
    case EnTete::kTypeGptTable:
        return !forDriver;
    default:
        return false;
    }
}

}  // namespace

// Partitions take their own sector count; any other support takes the whole disk's count.
T_ElementSimule::T_ElementSimule(Flux_Octet* byteStream, const EnTete::T_Header& header,
                                 bool forDriver, bool* failed)
    : sectorCount(header.supportType == EnTete::kSupportMbrPartition
                          || header.supportType == EnTete::kSupportGptPartition
                      ? header.partitionDescription.sectorCount
                      : header.diskDescription.diskSectorCount),
      sectorSize(header.diskDescription.bytesPerSector),
      support(nullptr),
      byteStream(byteStream),
      header(header),
      sectorMap(nullptr),
      checkpoints(nullptr)
{
    *failed = false;
    switch (header.supportType) {
    case EnTete::kSupportMbrPartition:
    case EnTete::kSupportGptPartition: {
        Disque* disk = simulatedDisk(nullptr, header);
        if (header.supportType == EnTete::kSupportMbrPartition)
            support = new PartitionMBRSimulated(this, disk, header);
        else
            support = new PartitionGPTSimulated(this, disk, header);
        // The partition holds the disk from now on.
        disk->release(0);
        break;
    }
    case EnTete::kSupportDisk:
    case EnTete::kSupportDiskRawFile:
        // The resident driver cannot use a whole disk. failed is set before any support is built,
        // and the map and checkpoints stay null.
        if (forDriver) {
            *failed = true;
            return;
        }
        support = simulatedDisk(this, header);
        break;
    case EnTete::kSupportFloppy:
        support = new DisquetteSimulated(this, header);
        break;
    case EnTete::kSupportDevice:
    case EnTete::kSupportDriveRawFile:
        support = new PeripheriqueDosSimulated(this, header);
        break;
    default:
        *failed = true;
        return;
    }

    // Checked after the support is built, so a refused type still leaves a support whose use the
    // destructor gives back.
    if (!acceptedType(header.filesystemType, forDriver)) {
        *failed = true;
        return;
    }
    // Built only on success. While they are null, readSectors returns false.
    sectorMap = new Sector2StreamOffset(sectorCount, sectorSize);
    checkpoints = new FluxOctetStateList();
}

T_ElementSimule::~T_ElementSimule()
{
    delete sectorMap;
    sectorMap = nullptr;
    delete checkpoints;
    checkpoints = nullptr;
    Support_Bloc* held = support;
    support = nullptr;
    if (held != nullptr)
        held->release(0);
}

bool T_ElementSimule::readSectors(uint64_t first, uint32_t count, void* buffer)
{
    // A zero count succeeds without touching the buffer.
    if (count == 0)
        return true;
    // Written as count > sectorCount - first so first + count cannot overflow. With first 10,
    // count 5 and 12 sectors, 5 > 2 and the read fails.
    if (first >= sectorCount || count > sectorCount - first)
        return false;
    if (sectorMap == nullptr || checkpoints == nullptr || sectorSize == 0)
        return false;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    // Each pass reads one run of sectors that lie one after the other in
    // the data stream.
    while (done < count) {
        uint32_t run = count - done;
        // lookup cuts run down to the sectors from first + done that lie one after the other in
        // the stream. A run of 0 means the backup does not hold that sector.
        uint64_t offset = sectorMap->lookup(first + done, run);
        if (run == 0)
            return false;   // the backup does not hold that sector
        size_t wanted = (size_t)run * sectorSize;
        uint64_t got = checkpoints->readAt(offset, out + (size_t)done * sectorSize, wanted);
        // Only whole sectors count as done. With a run of 4 and 512-byte sectors, 2048 bytes are
        // wanted; getting 1300 adds 2 sectors and then the read fails.
        done += (uint32_t)(got / sectorSize);
        if (got < wanted)
            return false;
    }
    return true;
}

void T_ElementSimule::fillHeaderDescription(EnTete::T_Header* target) const
{
    // Copies the bytes from diskNumber up to, not including, endMark, so it relies on the field
    // order of T_Header.
    const size_t first = offsetof(EnTete::T_Header, diskNumber);
    const size_t end = offsetof(EnTete::T_Header, endMark);
    target->supportType = header.supportType;
    memcpy(reinterpret_cast<unsigned char*>(target) + first,
           reinterpret_cast<const unsigned char*>(&header) + first, end - first);
}

bool T_ElementSimule::filters() const
{
    switch (header.filesystemType) {
    case EnTete::kTypeMbr:
    case EnTete::kTypeFirstSectors:
    case EnTete::kTypeMbrTable:
    case EnTete::kTypeGptTable:
        return true;
    default:
        return false;
    }
}

void T_ElementSimule::filterStreams(Support_Bloc::T_FluxList& streams,
                                    const bool* selectedByOptions) const
{
    if (!filters())
        return;
    // i advances only when a stream is kept, because removing a stream shifts the next one into
    // place i.
    for (size_t i = 0; i < streams.getSize();) {
        int type = streams[i]->getFilesystemType();
        // Kept: streams of the saved type, MBR-table streams and MBR streams.
        if (type == header.filesystemType || type == EnTete::kTypeMbrTable
            || type == EnTete::kTypeMbr) {
            ++i;
            continue;
        }
        delete streams[i];
        streams.remove(i);
        // The options chose a stream this backup cannot give: none is
        // offered in its place.
        if (selectedByOptions != nullptr && *selectedByOptions) {
            // Deletes the streams still held before the list is emptied.
            for (size_t k = 0; k < streams.getSize(); ++k)
                delete streams[k];
            streams.removeAll();
            return;
        }
    }
}

void T_ElementSimule::filterChildren(Support_Bloc::T_SupportList& children) const
{
    if (!filters())
        return;
    // Each child's use is given back before the list is cleared.
    for (size_t i = 0; i < children.getSize(); ++i)
        children[i]->release(0);
    children.removeAll();
}

void T_ElementSimule::setSequentialRead()
{
    if (checkpoints != nullptr)
        checkpoints->sequential = true;
    // The byte stream is switched to sequential mode even when there are no checkpoints.
    byteStream->setSequentialMode();
}

const char* T_ElementSimule::checkRestoreFiles(const StringArray& names) const
{
    return byteStream->checkRestoreFiles(names);
}

const char* T_ElementSimule::checkFileCreation(const char* path) const
{
    return byteStream->checkFileCreation(path, 0);
}

char* T_ElementSimule::markSimulated(char* baseText, int kind)
{
    if (kind != 1 && kind != 5)
        return baseText;
    const char* line = messageText(msgSimulatedSupport);
    // A null or empty base text gives the line alone. Otherwise the base text and the line are
    // joined by a newline. baseText is freed in every case, and free on null does nothing.
    char* text = baseText == nullptr || baseText[0] == '\0'
                     ? duplicateString(line)
                     : formatAllocated("%s\n%s", baseText, line);
    free(baseText);
    return text;
}

}  // namespace Simul
