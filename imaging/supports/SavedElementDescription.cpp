// SavedElementDescription.cpp -- describing a saved element in words.
#include "imaging/supports/SavedElementDescription.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/supports/GptTypeNames.h"
#include "imaging/supports/GuidText.h"
#include "imaging/supports/PartitionTypes.h"

// Returns an owned text of the format and its arguments.
static char* formatOwned(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The sizing call below consumes args, so a copy is taken first for the writing call; the two
    // passes cannot share one list.
    va_copy(again, args);
    // Sizing pass with no buffer: the returned length excludes the terminator, hence the one extra
    // byte allocated and passed to the second call.
    size_t length = formatStringV(nullptr, 0, format, args);
    char* text = (char*)allocMemory(length + 1);
    formatStringV(text, length + 1, format, again);
    va_end(again);
    va_end(args);
    return text;
}

// Names of the filesystem types in the describing text; fixed for the
// filesystems, translated for the rest.
static const char* filesystemTypeName(int type)
{
    // The returned names are not owned: callers copy them with duplicateString or embed them in a
    // formatted text, and never free them.
    switch (type) {
    case EnTete::kTypeFat12: return "DOS FAT-12";
    case EnTete::kTypeFat16: return "Win95 VFAT-16";
    case EnTete::kTypeFat32: return "Win95 FAT-32";
    case EnTete::kTypeExt2: return "Linux ext2fs";
    case EnTete::kTypeNtfs: return "NTFS";
    case EnTete::kTypeMbr: return messageText(msgSavedMasterBootRecord);
    case EnTete::kTypeFirstSectors: return messageText(msgSavedFirstSectors);
    case EnTete::kTypeMbrTable: return messageText(msgSavedMbrTable);
    case EnTete::kTypeBootSector: return messageText(msgSavedBootSector);
    case EnTete::kTypeSuperBlock: return messageText(msgSavedSuperBlock);
    case EnTete::kTypeGptTable: return messageText(msgSavedGptTable);
    default: return nullptr;
    }
}

// Returns the owned name of the element the support saved, or null.
static char* supportElementName(const EnTete::T_Header& header)
{
    const int type = header.filesystemType;
    switch (header.supportType) {
    case EnTete::kSupportMbrPartition:
        // The MBR type byte names the element, and that result is returned without copying, unlike
        // the fixed names below, which are duplicated.
        return partitionTypeName(header.partitionDescription.partitionType);
    case EnTete::kSupportGptPartition: {
        uint8_t guid[16];
        headerPartitionTypeGuid(header, guid);
        char* name = gptTypeName(guid);
        // An empty name is still owned, so it is freed before the fallback name is built.
        if (name[0] != '\0')
            return name;
        // Basic data: the saved filesystem names it.
        free(name);
        // For a filesystem type with restore limits, its fixed name (for example "NTFS") stands in
        // for the GUID's name; otherwise the generic saved-data text is used.
        return duplicateString(typeHasRestoreLimits(type) ? filesystemTypeName(type)
                                                          : messageText(msgSavedData));
    }
    case EnTete::kSupportDisk:
    case EnTete::kSupportDiskRawFile:
        // A whole disk is named by its support kind, raw file or not; other saved types on a disk
        // support go to the check below.
        if (type == EnTete::kTypeWhole)
            return duplicateString(messageText(header.supportType == EnTete::kSupportDisk
                                                   ? msgSavedDisk : msgSavedDiskRawFile));
        // Only these four partial-disk saves get a name; any other type on a disk support yields
        // null, so the description has no element-type line.
        if (type == EnTete::kTypeMbr || type == EnTete::kTypeFirstSectors
            || type == EnTete::kTypeMbrTable || type == EnTete::kTypeGptTable)
            return duplicateString(filesystemTypeName(type));
        return nullptr;
    case EnTete::kSupportFloppy:
        return duplicateString(messageText(msgSavedFloppy));
    case EnTete::kSupportDevice:
        return duplicateString(messageText(msgSavedDevice));
    case EnTete::kSupportDriveRawFile:
        return duplicateString(messageText(msgSavedDriveRawFile));
    default:
        return nullptr;
    }
}

// Returns the owned element name of the description, or null.
static char* elementName(const EnTete::T_Header& header)
{
    char* name = supportElementName(header);
    const int type = header.filesystemType;
    // Only boot-sector and superblock saves are wrapped; every other type passes the support's
    // name through unchanged, null included.
    if (type != EnTete::kTypeBootSector && type != EnTete::kTypeSuperBlock)
        return name;
    // For example, a boot sector saved from an MBR partition reads as the boot-sector text
    // followed by the partition type name in parentheses. With no support name, the sector text
    // stands alone.
    char* sectorName = name == nullptr ? duplicateString(filesystemTypeName(type))
                                       : formatOwned("%s (%s)", filesystemTypeName(type), name);
    free(name);
    return sectorName;
}

// Both line builders format the size texts into a translated template, then free them, so only the
// returned line is owned.
static char* sizeLine(uint64_t bytes)
{
    char* size = sizeText(bytes, true, true);
    char* line = formatOwned(messageText(msgSavedSize), size);
    free(size);
    return line;
}

static char* rangeLine(uint64_t minimumBytes, uint64_t maximumBytes)
{
    char* minimum = sizeText(minimumBytes, true, true);
    char* maximum = sizeText(maximumBytes, true, true);
    char* line = formatOwned(messageText(msgSavedSizeRange), minimum, maximum);
    free(minimum);
    free(maximum);
    return line;
}

char* describeSavedElement(const EnTete::T_Header& header, const EnTete::T_RestoreLimits* record)
{
    // Five covers every case: the disk number, one partition line (MBR or GPT), the element type,
    // the size and the range, each added at most once.
    const int kMaximumLines = 5;
    char* lines[kMaximumLines];
    int count = 0;
    const EnTete::T_PartitionDescription& partition = header.partitionDescription;
    const uint64_t bytesPerSector = header.diskDescription.bytesPerSector;

    // The disk number applies to whole disks and to partitions of either table kind, but not to
    // floppies, devices or raw files.
    if (header.supportType == EnTete::kSupportMbrPartition || header.supportType == EnTete::kSupportDisk
        || header.supportType == EnTete::kSupportGptPartition)
        lines[count++] = formatOwned(messageText(msgSavedDiskNumber), (unsigned)header.diskNumber);

    if (header.supportType == EnTete::kSupportMbrPartition) {
        // An extendedNumber of 0 marks a main partition. A logical one shows the extended number,
        // then the main number.
        if (partition.extendedNumber == 0)
            lines[count++] = formatOwned(messageText(msgSavedMainPartition), (unsigned)partition.mainNumber);
        else
            lines[count++] = formatOwned(messageText(msgSavedLogicalPartition),
                                         (unsigned)partition.extendedNumber, (unsigned)partition.mainNumber);
    } else if (header.supportType == EnTete::kSupportGptPartition) {
        uint8_t guid[16];
        headerPartitionTypeGuid(header, guid);
        char* guidText = formatGuid(guid);
        // The GPT line shows the partition type GUID as text, the same GUID that elementName looks
        // up for a name.
        lines[count++] = formatOwned(messageText(msgSavedGptPartition), guidText);
        free(guidText);
    }

    char* name = elementName(header);
    if (name != nullptr) {
        lines[count++] = formatOwned(messageText(msgSavedElementType), name);
        free(name);
    }

    const uint64_t sectors = savedSectorCount(header);
    // A zero sector count gives no size line rather than a zero size.
    if (sectors != 0)
        lines[count++] = sizeLine(sectors * bytesPerSector);

    // Both bounds must be nonzero for the range line. Like the saved count, they are sector
    // counts, converted with the header's sector size.
    if (record != nullptr && record->minimumSize != 0 && record->maximumSize != 0)
        lines[count++] = rangeLine(record->minimumSize * bytesPerSector,
                                   record->maximumSize * bytesPerSector);

    if (count == 0)
        return nullptr;
    // Each line needs its length plus one for its newline, and the final byte holds the
    // terminator. For example, lines of 10 and 20 characters need 33 bytes.
    size_t length = 0;
    for (int i = 0; i < count; ++i)
        length += strlen(lines[i]) + 1;
    char* text = (char*)allocMemory(length + 1);
    char* end = text;
    for (int i = 0; i < count; ++i) {
        size_t lineLength = strlen(lines[i]);
        memcpy(end, lines[i], lineLength);
        end[lineLength] = '\n';
        end += lineLength + 1;
        // Each line is freed once copied, so only the joined text survives for the caller.
        free(lines[i]);
    }
    *end = '\0';
    return text;
}
