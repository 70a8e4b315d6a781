// SavedElementCheck.cpp -- the one judgement of a backup's first header and
// record, shared by every action that reads a backup.
#include "imaging/backup/SavedElementCheck.h"

namespace {

// Byte offsets and sizes become 64-bit file offsets: a count whose bytes
// pass 2^63 - 1 would wrap in a seek, a product or a file size.
const uint64_t kLargestOffset = 0x7FFFFFFFFFFFFFFFull;

bool bytesFit(uint64_t sectors, uint64_t sectorBytes)
{
    return sectors <= kLargestOffset / sectorBytes;
}

bool isPartition(int supportType)
{
    return supportType == EnTete::kSupportMbrPartition
           || supportType == EnTete::kSupportGptPartition;
}

// A damaged count is named by the part of the header it sits in: the
// disk description (offset 58) or the partition description (offset 94).
int savedCountCode(const EnTete::T_Header& header)
{
    return savedSectorCount(header) == header.diskDescription.diskSectorCount
               ? EnTete::kHeaderBadDisk
               : EnTete::kHeaderBadPartition;
}

}  // namespace

int checkSavedElement(const EnTete::T_Header& header, const EnTete::T_RestoreLimits* record)
{
    const EnTete::T_DiskDescription& disk = header.diskDescription;
    const uint32_t sectorBytes = disk.bytesPerSector;
    if (sectorBytes < kSmallestSectorBytes || sectorBytes > kLargestSectorBytes
        || sectorBytes % kSmallestSectorBytes != 0)
        return EnTete::kHeaderBadDisk;

    // Only the filesystem streams carry the block header, and they always do.
    const bool blockHeader = (header.filesystemOption & EnTete::kOptionBlockHeader) != 0;
    if (blockHeader != typeHasRestoreLimits(header.filesystemType))
        return EnTete::kHeaderBadOption;

    if (!bytesFit(disk.diskSectorCount, sectorBytes))
        return EnTete::kHeaderBadDisk;
    const EnTete::T_PartitionDescription& element = header.partitionDescription;
    if (!bytesFit(element.sectorCount, sectorBytes))
        return EnTete::kHeaderBadPartition;
    // A partition's sectors are addressed from its first one on the disk.
    if (isPartition(header.supportType)
        && (element.firstSector > kLargestOffset
            || !bytesFit(element.firstSector + element.sectorCount, sectorBytes)))
        return EnTete::kHeaderBadPartition;

    const uint64_t count = savedSectorCount(header);
    if (count == 0)
        return savedCountCode(header);

    if (record != nullptr && typeHasRestoreLimits(header.filesystemType)) {
        // The element the filesystem was saved from did hold it.
        if (record->minimumSize > count)
            return savedCountCode(header);
        if (record->maximumSize != 0 && record->minimumSize > record->maximumSize)
            return savedCountCode(header);
        if (!bytesFit(record->maximumSize, sectorBytes))
            return savedCountCode(header);
    }
    return EnTete::kHeaderOk;
}
