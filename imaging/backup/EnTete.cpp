// EnTete.cpp -- checks, CRCs and fields of the backup file header.
#include "imaging/backup/EnTete.h"

#include <cstring>
#include <zlib.h>

#include "imaging/backup/BackupMessages.h"

// headerErrorText finds a code's text by adding the code to msgHeaderNoError, so the 14 check
// texts must stand in the message list in code order; the build fails here when the list and
// kHeaderCodeCount no longer match.
static_assert(msgHeaderUnknownOption - msgHeaderNoError == EnTete::kHeaderCodeCount - 1,
              "the header check texts follow the codes");

// Standard CRC-32 of a record whose own CRC field has been cleared.
static uint32_t recordCrc(const void* record, size_t size)
{
    // crc32(0L, Z_NULL, 0) is zlib's starting value, so each call is a fresh CRC over size bytes;
    // callers clear the record's own CRC field first, so the stored value never feeds its own sum.
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), (const Bytef*)record, (uInt)size);
}

static uint32_t computeHeaderCrc(const EnTete::T_Header& header)
{
    // A copy is cleared, so the caller's header keeps its stored headerCrc for the comparison in
    // checkHeader.
    EnTete::T_Header copy = header;
    copy.headerCrc = 0;
    return recordCrc(&copy, sizeof(copy));
}

static uint32_t computeRecordCrc(const EnTete::T_RestoreLimits& record)
{
    EnTete::T_RestoreLimits copy = record;
    copy.crc = 0;
    return recordCrc(&copy, sizeof(copy));
}

// Compares a byte range of two headers given by header offsets.
static bool sameBytes(const EnTete::T_Header& a, const EnTete::T_Header& b,
                      size_t first, size_t last)
{
    // Both offsets are inclusive: 34 to 71 compares 38 bytes, the whole disk description.
    return memcmp((const uint8_t*)&a + first, (const uint8_t*)&b + first, last - first + 1) == 0;
}

int checkHeader(uint64_t fileSize, const EnTete::T_Header* expected,
                const EnTete::T_Header& header, bool* recordPresent)
{
    *recordPresent = false;

    // The sums are 64-bit: a crafted dataSize near 2^32 must not wrap to
    // the size of a tiny file.
    uint64_t expectedSize = (uint64_t)header.dataSize + EnTete::kHeaderBytes;
    // For a first file, the chain fields must be zero; a later file must match the set's copy,
    // which is already advanced past the previous file.
    uint64_t expectedOffset = 0;
    uint32_t expectedPreviousCrc = 0;
    if (expected != nullptr) {
        expectedOffset = expected->dataOffset;
        expectedPreviousCrc = expected->previousDataCrc;
    } else if (typeHasRestoreLimits(header.filesystemType)) {
        expectedSize += EnTete::kRecordBytes;
        *recordPresent = true;
    }

    if (header.startMark != EnTete::kMark || header.endMark != EnTete::kMark)
        return EnTete::kHeaderNotFound;
    if (header.version != EnTete::kVersion)
        return EnTete::kHeaderBadVersion;
    // Chaining comes before size and CRC: a file of another set, or out of
    // order, is named as such even when it is also damaged.
    if (header.dataOffset != expectedOffset || header.previousDataCrc != expectedPreviousCrc)
        return EnTete::kHeaderBadFileNumber;
    if (fileSize != expectedSize)
        return EnTete::kHeaderBadFileSize;
    // 7 is all three option bits set, so any larger value holds a bit no option defines.
    if (header.filesystemOption > EnTete::kLastOptions)
        return EnTete::kHeaderUnknownOption;

    if (expected != nullptr) {
        if (header.compression != expected->compression)
            return EnTete::kHeaderBadCompression;
        if (header.filesystemOption != expected->filesystemOption)
            return EnTete::kHeaderBadOption;
        if (header.filesystemType != expected->filesystemType)
            return EnTete::kHeaderBadType;
        if (header.supportType != expected->supportType)
            return EnTete::kHeaderBadSupport;
        // Offsets 34 to 71 are the disk description; auxiliaryByte (72) and diskNumber (33) lie
        // outside that range and are compared on their own.
        if (!sameBytes(header, *expected, 34, 71)
            || header.auxiliaryByte != expected->auxiliaryByte
            || header.diskNumber != expected->diskNumber)
            return EnTete::kHeaderBadDisk;
        // Offsets 73 to 101 are the partition description; endMark at 102 is left out.
        if (!sameBytes(header, *expected, 73, 101))
            return EnTete::kHeaderBadPartition;
    } else {
        // With no previous header, only ranges can be checked; the option byte was already bounded
        // by the kLastOptions test above.
        if (header.compression > 1)
            return EnTete::kHeaderBadCompression;
        if (header.filesystemType > EnTete::kLastType)
            return EnTete::kHeaderBadType;
        if (header.supportType > EnTete::kLastSupport)
            return EnTete::kHeaderBadSupport;
    }

    // The CRC is tested last, so a header that also fails an earlier step is named by that step.
    if (computeHeaderCrc(header) != header.headerCrc)
        return EnTete::kHeaderBadCrc;
    return EnTete::kHeaderOk;
}

int checkRecordCrc(const EnTete::T_RestoreLimits* record)
{
    // A record that was never read counts as a file that does not belong here.
    if (record == nullptr)
        return EnTete::kHeaderBadFileNumber;
    return computeRecordCrc(*record) == record->crc ? EnTete::kHeaderOk : EnTete::kHeaderBadCrc;
}

void setRecordCrc(EnTete::T_RestoreLimits* record)
{
    // The field is cleared before the sum, so the result is the value computeRecordCrc recomputes
    // when the record is checked.
    record->crc = 0;
    record->crc = recordCrc(record, sizeof(*record));
}

void finalizeHeader(EnTete::T_Header* header)
{
    header->startMark = EnTete::kMark;
    header->endMark = EnTete::kMark;
    header->version = EnTete::kVersion;
    // Marks and version are set before the sum, so they are covered by the CRC and cannot be
    // changed without a CRC error.
    header->headerCrc = 0;
    header->headerCrc = recordCrc(header, sizeof(*header));
}

const char* headerErrorText(int code)
{
    // Codes outside 0 to 13, negative ones included, get their own text rather than an index past
    // the block of check texts.
    if (code < 0 || code >= EnTete::kHeaderCodeCount)
        return messageText(msgHeaderUnknownCode);
    return messageText(BackupMessage(msgHeaderNoError + code));
}

bool typeHasRestoreLimits(int filesystemType)
{
    // Types 1 to 5: FAT12, FAT16, FAT32, ext2 and NTFS.
    return filesystemType >= EnTete::kTypeFat12 && filesystemType <= EnTete::kTypeNtfs;
}

// GUID bytes 0-2 sit at header bytes 69-71, bytes 3-15 at 73-85.
static const size_t kGuidLowOffset = 69;
static const size_t kGuidHighOffset = 73;

void headerPartitionTypeGuid(const EnTete::T_Header& header, uint8_t guid[16])
{
    const uint8_t* bytes = (const uint8_t*)&header;
    // The GUID is split around byte 72, which keeps its meaning: 3 bytes go to 69-71 (the disk
    // description's reserved fields), and 13 bytes go to 73-85, the start of the partition
    // description.
    memcpy(guid, bytes + kGuidLowOffset, 3);
    memcpy(guid + 3, bytes + kGuidHighOffset, 13);
}

void setHeaderPartitionTypeGuid(EnTete::T_Header* header, const uint8_t guid[16])
{
    uint8_t* bytes = (uint8_t*)header;
    memcpy(bytes + kGuidLowOffset, guid, 3);
    memcpy(bytes + kGuidHighOffset, guid + 3, 13);
}

uint64_t savedSectorCount(const EnTete::T_Header& header)
{
    const uint64_t diskCount = header.diskDescription.diskSectorCount;        // offset 58
    const uint64_t elementCount = header.partitionDescription.sectorCount;    // offset 94
    const bool firstSector = header.filesystemType == EnTete::kTypeBootSector
                             || header.filesystemType == EnTete::kTypeSuperBlock;
    // Which count field holds the size depends on the support: on a disk, a whole-disk save uses
    // the disk count and any other element uses the partition count.
    switch (header.supportType) {
    case EnTete::kSupportDisk:
    case EnTete::kSupportDiskRawFile:
        return header.filesystemType == EnTete::kTypeWhole ? diskCount : elementCount;
    case EnTete::kSupportFloppy:
    case EnTete::kSupportDevice:
    case EnTete::kSupportDriveRawFile:
        // A floppy, a device or a drive raw file stores its boot-sector or superblock stream's
        // count in the partition description and every other stream's count in the disk
        // description.
        return firstSector ? elementCount : diskCount;
    case EnTete::kSupportMbrPartition:
    case EnTete::kSupportGptPartition:
        // A partition's first-sector streams store their count at 58.
        return firstSector ? diskCount : elementCount;
    default:
        // Support types above 6 have no size.
        return 0;
    }
}
