// EnTete.h -- the 104-byte header that opens every backup file and the
// 20-byte restore-limits record that follows it in a first file.
#ifndef TARVELKIT_IMAGING_BACKUP_EN_TETE_H
#define TARVELKIT_IMAGING_BACKUP_EN_TETE_H

#include <cstddef>
#include <cstdint>

// The records are written to files byte for byte, so they are packed and
// only valid on a little-endian machine.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "backup headers are stored as little-endian records");

class EnTete
{
public:
    EnTete() = delete;

    // Values of T_Header::filesystemType. The filesystem driver kinds
    // number NTFS 4 and ext2 5: never use one numbering for the other.
    enum {
        kTypeWhole = 0,          // all sectors of the element
        kTypeFat12 = 1,
        kTypeFat16 = 2,
        kTypeFat32 = 3,
        kTypeExt2 = 4,
        kTypeNtfs = 5,
        kTypeMbr = 6,            // master boot record
        kTypeFirstSectors = 7,
        kTypeMbrTable = 8,
        kTypeBootSector = 9,
        kTypeSuperBlock = 10,
        kTypeGptTable = 11,
        kLastType = 11
    };

    // Values of T_Header::supportType.
    enum {
        kSupportMbrPartition = 0,
        kSupportDisk = 1,
        kSupportFloppy = 2,
        kSupportDevice = 3,
        kSupportGptPartition = 4,
        kSupportDiskRawFile = 5,
        kSupportDriveRawFile = 6,
        kLastSupport = 6
    };

    // Bits of T_Header::filesystemOption.
    enum {
        kOptionOnItself = 1,     // the element was saved onto itself
        kOptionWithoutSwap = 2,  // swap and hibernation files left out
        kOptionBlockHeader = 4,  // data begin with the 16-byte block header
        kLastOptions = 7
    };

    // Results of checkHeader and checkRecordCrc; headerErrorText names them.
    enum {
        kHeaderOk = 0,
        kHeaderAccessError = 1,
        kHeaderNotFound = 2,
        kHeaderBadVersion = 3,
        kHeaderBadFileSize = 4,
        kHeaderBadCrc = 5,
        kHeaderBadCompression = 6,
        kHeaderBadOption = 7,
        kHeaderBadType = 8,
        kHeaderBadSupport = 9,
        kHeaderBadFileNumber = 10,
        kHeaderBadDisk = 11,
        kHeaderBadPartition = 12,
        kHeaderUnknownOption = 13,
        kHeaderCodeCount = 14
    };

    static constexpr uint16_t kMark = 0xAA55;
    static constexpr uint16_t kVersion = 2;
    static constexpr size_t kHeaderBytes = 104;
    static constexpr size_t kRecordBytes = 20;

#pragma pack(push, 1)
    // Header bytes 34-71: the disk, floppy, device or raw file that holds
    // the element, as its support describes it.
    struct T_DiskDescription
    {
        uint64_t lastHead;          // heads - 1
        uint64_t lastCylinder;      // cylinders - 1
        uint64_t sectorsPerTrack;
        uint64_t diskSectorCount;
        uint16_t bytesPerSector;
        uint8_t accessKind;         // 1 cylinder-head-sector, 0 sector number
        uint8_t reserved1;          // header byte 69
        uint16_t reserved2;         // header bytes 70-71
    };

    // Header bytes 73-101: the partition entry of the element, or the
    // first sector and count of other elements.
    struct T_PartitionDescription
    {
        uint8_t mainNumber;
        uint8_t extendedNumber;     // 0 for a main partition
        uint8_t partitionType;
        uint16_t startSector;
        uint16_t startCylinder;
        uint8_t startHead;
        uint16_t endSector;
        uint16_t endCylinder;
        uint8_t endHead;
        uint64_t firstSector;
        uint64_t sectorCount;
    };

    struct T_Header
    {
        uint16_t startMark;         // 0xAA55 once complete, 0 while written
        uint16_t version;           // 2 once complete, 0 while written
        uint8_t lastFile;
        uint32_t dataCrc;           // runs over the whole set up to here
        uint32_t headerCrc;
        uint8_t compression;        // 0 plain, 1 zlib streams
        uint8_t filesystemOption;
        uint8_t filesystemType;
        uint8_t supportType;
        uint32_t previousDataCrc;   // dataCrc of the previous file, 0 first
        uint64_t dataOffset;        // data bytes of all earlier files
        uint32_t dataSize;
        uint8_t diskNumber;
        T_DiskDescription diskDescription;
        uint8_t auxiliaryByte;      // extra cylinders
        T_PartitionDescription partitionDescription;
        uint16_t endMark;
    };

    // Sizes in sectors of bytesPerSector; 0 when the stream gives no limit.
    struct T_RestoreLimits
    {
        uint64_t minimumSize;
        uint64_t maximumSize;
        uint32_t crc;
    };
#pragma pack(pop)
};

static_assert(sizeof(EnTete::T_Header) == EnTete::kHeaderBytes, "header is 104 bytes");
static_assert(sizeof(EnTete::T_RestoreLimits) == EnTete::kRecordBytes, "record is 20 bytes");
static_assert(sizeof(EnTete::T_DiskDescription) == 38, "disk description is 38 bytes");
static_assert(sizeof(EnTete::T_PartitionDescription) == 29, "partition description is 29 bytes");
static_assert(offsetof(EnTete::T_Header, dataCrc) == 5, "dataCrc at 5");
static_assert(offsetof(EnTete::T_Header, headerCrc) == 9, "headerCrc at 9");
static_assert(offsetof(EnTete::T_Header, compression) == 13, "compression at 13");
static_assert(offsetof(EnTete::T_Header, supportType) == 16, "supportType at 16");
static_assert(offsetof(EnTete::T_Header, previousDataCrc) == 17, "previousDataCrc at 17");
static_assert(offsetof(EnTete::T_Header, dataOffset) == 21, "dataOffset at 21");
static_assert(offsetof(EnTete::T_Header, dataSize) == 29, "dataSize at 29");
static_assert(offsetof(EnTete::T_Header, diskNumber) == 33, "diskNumber at 33");
static_assert(offsetof(EnTete::T_Header, diskDescription) == 34, "disk description at 34");
static_assert(offsetof(EnTete::T_Header, auxiliaryByte) == 72, "auxiliaryByte at 72");
static_assert(offsetof(EnTete::T_Header, partitionDescription) == 73, "partition description at 73");
static_assert(offsetof(EnTete::T_Header, endMark) == 102, "endMark at 102");

// Checks a header read from a file of fileSize bytes. expected is null for
// the first file of a set, else the header this file must continue (the
// set's copy, already advanced past the previous file). Returns a code 0-13
// of EnTete (never 1); the first failing step wins. recordPresent tells
// whether a restore-limits record follows; it is set before any test, so
// it holds whatever the code.
int checkHeader(uint64_t fileSize, const EnTete::T_Header* expected,
                const EnTete::T_Header& header, bool* recordPresent);

// Returns 0 when the record's CRC matches, 5 when it does not, 10 when
// record is null.
int checkRecordCrc(const EnTete::T_RestoreLimits* record);

void setRecordCrc(EnTete::T_RestoreLimits* record);

// Sets both marks and the version, then stores the header CRC.
void finalizeHeader(EnTete::T_Header* header);

// Returns the message of a check code in the current language; the text
// belongs to the message table.
const char* headerErrorText(int code);

// True for the filesystem types whose first file carries the record (1-5).
bool typeHasRestoreLimits(int filesystemType);

// A GPT partition's type GUID (16 bytes, on-disk order) lives in header
// bytes 69-71 and 73-85; byte 72 stays the partition's extra cylinders.
void headerPartitionTypeGuid(const EnTete::T_Header& header, uint8_t guid[16]);
void setHeaderPartitionTypeGuid(EnTete::T_Header* header, const uint8_t guid[16]);

// The saved element's size in sectors: diskSectorCount (offset 58) or
// sectorCount (offset 94) as support and filesystem types decide. 0 for a
// support type above 6.
uint64_t savedSectorCount(const EnTete::T_Header& header);

#endif
