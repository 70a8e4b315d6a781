// RawFileRules.cpp -- the size of a new raw file and the reading of an
// existing one's first bytes.
#include "imaging/supports/RawFileRules.h"

#include <cstring>

#include "host/FloppyMedia.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Disquette.h"
#include "imaging/supports/OptionsSupportBloc.h"

namespace {

// The standard floppy format (0-7) of that many 512-byte sectors, or -1.
int floppyFormatOfSize(uint64_t sectors)
{
    // A row matches only when sectors per track × tracks × heads equals the count exactly, e.g. a
    // row of 18, 80 and 2 matches 2880.
    for (int row = 0; row < kOtherFloppyFormat; ++row) {
        const T_FloppyFormat& format = floppyFormats[row];
        if ((uint64_t)format.sectorsPerTrack * format.tracks * format.heads == sectors)
            return row;
    }
    return -1;
}

// For these two kinds the element is a partition; for every other kind it is counted with the
// disk's sector count.
bool isPartitionSupport(int supportType)
{
    return supportType == EnTete::kSupportMbrPartition || supportType == EnTete::kSupportGptPartition;
}

}  // namespace

void newRawFileShape(const EnTete::T_Header& header, T_NewRawFile* shape)
{
    const uint64_t diskCount = header.diskDescription.diskSectorCount;       // offset 58
    const uint64_t elementCount = header.partitionDescription.sectorCount;   // offset 94
    const bool partition = isPartitionSupport(header.supportType);
    shape->elementSectors = partition ? elementCount : diskCount;

    // These backups keep only the first sectors of their element, and
    // their count in the other field.
    switch (header.filesystemType) {
    case EnTete::kTypeMbr:
    case EnTete::kTypeFirstSectors:
    case EnTete::kTypeBootSector:
    case EnTete::kTypeSuperBlock:
        shape->fileSectors = partition ? diskCount : elementCount;
        break;
    default:
        shape->fileSectors = shape->elementSectors;
        break;
    }

    // Only MBR partitions and drive raw files carry a partition type; GPT partitions and all other
    // kinds get 0.
    shape->partitionType = header.supportType == EnTete::kSupportMbrPartition
                                   || header.supportType == EnTete::kSupportDriveRawFile
                               ? header.partitionDescription.partitionType
                               : 0;

    // A device or drive raw file counts as a whole drive only when it starts at sector 0.
    const bool wholeDrive = (header.supportType == EnTete::kSupportDevice
                             || header.supportType == EnTete::kSupportDriveRawFile)
                            && header.partitionDescription.firstSector == 0;
    if (header.supportType == EnTete::kSupportFloppy || wholeDrive) {
        // Floppies and whole drives take their media byte from their element size. Every other
        // kind gets the fixed pair in the else branch.
        shape->mediaDescriptor = mediaDescriptorFromSectorCount(shape->elementSectors, 0xF0);
        shape->biosDriveNumber = 0;
    } else {
        shape->mediaDescriptor = 0xF8;
        shape->biosDriveNumber = 0x80;
    }
    // Only disks and disk raw files become disk images; partitions, devices and floppies become
    // drive images.
    shape->diskImage = header.supportType == EnTete::kSupportDisk
                       || header.supportType == EnTete::kSupportDiskRawFile;
}

size_t rawImageExaminedSectors(uint64_t fileSize)
{
    // Starts at one, so the first sector is read even when no kind asks for more.
    int wanted = 1;
    for (int kind = kDriverFat12; kind <= kDriverExt2; ++kind) {
        int count = DriverManager::getDetectionSectorCount(kind, 512);
        if (count > wanted)
            wanted = count;
    }
    uint64_t available = fileSize / 512;
    // The result is capped at the file's whole sectors: if the kinds want 16 and the file is 4,096
    // bytes, 8 sectors are read. A non-zero multiple of 512 keeps it at least 1.
    return available < (uint64_t)wanted ? (size_t)available : (size_t)wanted;
}

void examineRawImage(const uint8_t* bytes, size_t byteCount, uint64_t fileSize, T_RawImage* image)
{
    // These defaults stand when no filesystem kind recognises the content and no option overrides
    // them.
    image->diskImage = false;
    image->sectorSize = 512;
    image->sectorsPerTrack = 63;
    image->heads = 256;
    image->hiddenSectors = 0;
    image->mediaDescriptor = 0;
    image->biosDriveNumber = 0;
    image->partitionType = 0;

    // The first filesystem kind that knows the boot sector decides; its
    // answer is taken only then, so a kind that says no changes nothing.
    int found = 0;
    for (int kind = kDriverFat12; kind <= kDriverExt2 && found == 0; ++kind) {
        uint16_t sectorSize = image->sectorSize;
        uint32_t sectorsPerTrack = image->sectorsPerTrack, heads = image->heads;
        uint8_t media = image->mediaDescriptor, drive = image->biosDriveNumber;
        uint32_t hidden = image->hiddenSectors;
        uint8_t type = image->partitionType;
        if (!DriverManager::readBootParameters(kind, bytes, byteCount, fileSize, &sectorSize,
                                               &sectorsPerTrack, &heads, &media, &drive, &hidden,
                                               &type))
            continue;
        found = kind;
        // A sector size of 0 would leave the file without sectors: the
        // file's own unit stays.
        if (sectorSize != 0)
            image->sectorSize = sectorSize;
        image->sectorsPerTrack = sectorsPerTrack;
        image->heads = heads;
        image->mediaDescriptor = media;
        image->biosDriveNumber = drive;
        image->hiddenSectors = hidden;
        image->partitionType = type;
    }
    // Counted in the decided sector size: 1,048,576 bytes with 4,096-byte sectors gives 256
    // sectors; any remainder is dropped.
    image->sectorCount = fileSize / image->sectorSize;

    bool floppyRule;
    if (found != 0) {
        // A recognised filesystem is never a disk image. Only an ext2 recognition goes on to the
        // floppy-size test.
        floppyRule = found == kDriverExt2;
    } else {
        // With no filesystem found, the two bytes at offset 510 are compared with EnTete::kMark,
        // read in host byte order. A match makes the file a disk image.
        uint16_t mark = 0;
        if (byteCount >= 512)
            memcpy(&mark, bytes + 510, sizeof mark);
        image->diskImage = mark == EnTete::kMark;
        floppyRule = image->diskImage;
    }

    // The floppy sizes win over the mark: a floppy image that carries it is
    // still a drive.
    if (floppyRule) {
        int row = floppyFormatOfSize(image->sectorCount);
        // On a size match, the floppy geometry and media byte replace the defaults. With no match,
        // the geometry stays as it is and the media and drive bytes take fixed values.
        if (row >= 0) {
            image->sectorsPerTrack = floppyFormats[row].sectorsPerTrack;
            image->heads = floppyFormats[row].heads;
            image->mediaDescriptor = floppyMediaDescriptors[row];
            image->diskImage = false;
        } else {
            image->mediaDescriptor = 0xF8;
            image->biosDriveNumber = 0x80;
        }
    }

    OptionsSupportBloc* settings = optionsAs<OptionsSupportBloc>();
    if (settings != nullptr) {
        int mode = 0;
        uint32_t heads = 0, sectorsPerTrack = 0;
        // The options' geometry replaces the found values only when both numbers are non-zero;
        // mode is not checked here.
        if (settings->getHeadsSectors(&mode, &heads, &sectorsPerTrack) && heads != 0
            && sectorsPerTrack != 0) {
            image->heads = heads;
            image->sectorsPerTrack = sectorsPerTrack;
        }
        // The first-sector and disk-number settings apply only to drive images, and only in mode
        // 2.
        if (!image->diskImage) {
            uint32_t first = 0;
            if (settings->getFixFirstSector(&mode, &first) && mode == 2)
                image->hiddenSectors = first;
            uint8_t drive = 0;
            if (settings->getFixDiskNumber(&mode, &drive) && mode == 2)
                image->biosDriveNumber = drive;
        }
    }

    // Cylinders are rounded up over the hidden sectors plus the file's own. With 255 heads × 63 =
    // 16065 sectors per cylinder, 63 + 1,000,000 sectors gives 63 cylinders. A zero product falls
    // back to 1024.
    uint64_t cylinder = (uint64_t)image->heads * image->sectorsPerTrack;
    image->cylinders = cylinder != 0
                           ? (image->sectorCount + image->hiddenSectors + cylinder - 1) / cylinder
                           : 1024;
}
