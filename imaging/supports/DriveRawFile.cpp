// DriveRawFile.cpp -- the raw image file of a stand-alone drive.
#include "imaging/supports/DriveRawFile.h"

#include <cstring>

#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/PartitionTypes.h"
#include "imaging/supports/RawFile.h"
#include "imaging/supports/SupportMessages.h"

// raw is owned from here on and is deleted by the destructor.
DriveRawFile::DriveRawFile(RawFile* raw, uint16_t sectorSize, uint64_t firstSector,
                           uint64_t sectorCount, uint64_t diskSectorCount,
                           uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders,
                           uint32_t accessKind, uint8_t mediaDescriptor, uint8_t biosDriveNumber,
                           uint8_t partitionType)
    : Support_Bloc(sectorSize, firstSector, sectorCount, sectorsPerTrack, heads, cylinders,
                   accessKind, mediaDescriptor, biosDriveNumber),
      raw(raw),
      partitionType(partitionType)
{
    identity = T_Identity::ofText(kIdentityDriveRawFile, raw->getFileName());
    // An open mode of 0 clears writable.
    if (raw->getOpenMode() == 0)
        writable = false;
    // Zeroes every byte, including fields and padding not set below, because buildRestoreStreams
    // compares this description with the saved one byte for byte through memcmp.
    memset(&savedDescription, 0, sizeof savedDescription);
    // Stored as last indexes, counts minus one: 2 heads and 80 cylinders are stored as 1 and 79.
    savedDescription.lastHead = heads - 1;
    savedDescription.lastCylinder = cylinders - 1;
    savedDescription.sectorsPerTrack = sectorsPerTrack;
    savedDescription.diskSectorCount = diskSectorCount;
    savedDescription.bytesPerSector = sectorSize;
    savedDescription.accessKind = (uint8_t)accessKind;
}

DriveRawFile::~DriveRawFile()
{
    delete raw;
    raw = nullptr;
}

// The base's acquire takes its use through acquireConst.
DriveRawFile* DriveRawFile::acquire(unsigned flags)
{
    // Goes through acquireConst, so the base use and the driver use are each taken once per
    // acquire.
    acquireConst(flags);
    return this;
}

const DriveRawFile* DriveRawFile::acquireConst(unsigned flags) const
{
    // The base use is taken first, then the driver use of the file.
    Support_Bloc::acquireConst(flags);
    raw->acquireDriverUse();
    return this;
}

bool DriveRawFile::release(unsigned flags) const
{
    // The file is read out before the base release. When that release returns true, the driver use
    // is not given back here.
    RawFile* file = raw;
    if (Support_Bloc::release(flags))
        return true;
    file->releaseDriverUse();
    return false;
}

bool DriveRawFile::usesSupport(const Support_Bloc* other) const
{
    // The support is also in use when the raw file lies on other.
    return Support_Bloc::usesSupport(other) || raw->isOnSupport(other);
}

// The FAT partition types do not tell FAT12 from FAT32, so that branch takes the largest detection
// count of the driver kinds from kDriverFat12 to kDriverFat32. For counts 1, 1 and 2 the result is
// 2. ext2 switches the type to superblock. Any other partition type gives one boot sector.
uint64_t DriveRawFile::ownBootArea(int* type) const
{
    *type = EnTete::kTypeBootSector;
    if (isExt2PartitionType(partitionType)) {
        *type = EnTete::kTypeSuperBlock;
        return DriverManager::getDetectionSectorCount(kDriverExt2, sectorSize);
    }
    if (isFatPartitionType(partitionType)) {
        int count = 0;
        // Relies on the FAT driver kinds being consecutive numbers.
        for (int kind = kDriverFat12; kind <= kDriverFat32; ++kind) {
            int n = DriverManager::getDetectionSectorCount(kind, sectorSize);
            if (n > count)
                count = n;
        }
        return (uint64_t)count;
    }
    if (isNtfsPartitionType(partitionType))
        return DriverManager::getDetectionSectorCount(kDriverNtfs, sectorSize);
    return 1;
}

// Filesystem types take their driver's detection count. MBR, first-sector, boot-sector and
// superblock backups take the whole file in sectors: a 1474560-byte file with 512-byte sectors
// gives 2880.
uint64_t DriveRawFile::restoreBootArea(int savedType) const
{
    int type;
    switch (savedType) {
    case EnTete::kTypeWhole:
        return ownBootArea(&type);
    case EnTete::kTypeFat12:
        return DriverManager::getDetectionSectorCount(kDriverFat12, sectorSize);
    case EnTete::kTypeFat16:
        return DriverManager::getDetectionSectorCount(kDriverFat16, sectorSize);
    case EnTete::kTypeFat32:
        return DriverManager::getDetectionSectorCount(kDriverFat32, sectorSize);
    case EnTete::kTypeExt2:
        return DriverManager::getDetectionSectorCount(kDriverExt2, sectorSize);
    case EnTete::kTypeNtfs:
        return DriverManager::getDetectionSectorCount(kDriverNtfs, sectorSize);
    case EnTete::kTypeMbr:
    case EnTete::kTypeFirstSectors:
    case EnTete::kTypeBootSector:
    case EnTete::kTypeSuperBlock:
        return raw->getTotalSize() / sectorSize;
    default:
        return 1;
    }
}

// Same order as the drive streams: whole support, filesystem, boot area. The boot area is sized by
// ownBootArea instead of being a single sector.
Support_Bloc::T_FluxList DriveRawFile::buildSaveStreams(bool* selectedByOptions)
{
    T_FluxList streams;
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    ensureOpen();
    bool chosen = false;
    // chosen can become true only when a flag pointer was passed, so the write below it always has
    // a target.
    Flux_Bloc* filesystem = detectFilesystemStream(selectedByOptions != nullptr ? &chosen : nullptr,
                                                   0, 1);
    if (chosen) {
        *selectedByOptions = true;
        if (filesystem != nullptr)
            streams.add(filesystem);
    } else {
        // Without the options' choice, up to three streams are added, each only when it was built.
        if (canUseStream(EnTete::kTypeWhole, true)) {
            Flux_Bloc* whole = newFluxBlocComplet(this, true, true, 0);
            if (whole != nullptr)
                streams.add(whole);
        }
        if (filesystem != nullptr)
            streams.add(filesystem);
        int type;
        uint64_t count = ownBootArea(&type);
        Flux_Bloc* boot = buildBootSectorStream(type, count, true, false);
        if (boot != nullptr)
            streams.add(boot);
    }
    // Pairs with the ensureOpen above.
    releaseOrClose();
    return streams;
}

Support_Bloc::T_FluxList DriveRawFile::buildRestoreStreams(const EnTete::T_Header* header,
                                                           const EnTete::T_RestoreLimits* limits,
                                                           bool* /*selectedByOptions*/,
                                                           const char** error)
{
    // The options' choice, when they made one, stays: a drive offers no
    // choice below it.
    T_FluxList streams;
    if (error != nullptr)
        *error = nullptr;
    const char* refusal = nullptr;
    // The sector size is checked before the support type, so a size mismatch gives the size
    // message.
    if (header->diskDescription.bytesPerSector != sectorSize) {
        refusal = messageText(msgRestoreSectorSize);
    } else {
        switch (header->supportType) {
        case EnTete::kSupportMbrPartition:
        case EnTete::kSupportFloppy:
        case EnTete::kSupportDevice:
        case EnTete::kSupportGptPartition:
        case EnTete::kSupportDriveRawFile:
            break;
        default:
            refusal = messageText(msgSupportNotSameType);
            break;
        }
    }
    if (refusal != nullptr) {
        if (error != nullptr)
            *error = refusal;
        return streams;
    }

    // An open failure is still tolerated when canUseStream accepts the saved filesystem type.
    const char* openError = ensureOpen();
    if (openError != nullptr && !canUseStream(header->filesystemType, false)) {
        if (error != nullptr)
            *error = openError;
    } else {
        // Same description only when the saved disk description matches byte for byte and the
        // partition starts at the same sector.
        bool same = memcmp(&header->diskDescription, &savedDescription, sizeof savedDescription) == 0
                    && header->partitionDescription.firstSector == firstSector;
        Flux_Bloc* stream = buildRestoreStream(*header, same, limits,
                                               restoreBootArea(header->filesystemType), error);
        if (stream != nullptr)
            streams.add(stream);
    }
    // Refusals return before ensureOpen, so only paths that opened reach this release.
    releaseOrClose();
    return streams;
}

char* DriveRawFile::getText(int kind)
{
    // The size passed is in bytes, sectorSize times sectorCount. A null text falls back to the
    // base text.
    char* text = rawFileText(kind, false, raw->getFileName(), (uint64_t)sectorSize * sectorCount);
    return text != nullptr ? text : Support_Bloc::getText(kind);
}

const char* DriveRawFile::checkRestoreFileLocations(const StringArray& paths) const
{
    const char* refusal = Support_Bloc::checkRestoreFileLocations(paths);
    // The base check runs first. The file's own check runs only when the base raised nothing.
    return refusal != nullptr ? refusal : raw->checkBackupLocations(paths);
}

int DriveRawFile::fillHeaderDescription(EnTete::T_Header* header)
{
    int type = Support_Bloc::fillHeaderDescription(header);
    // The base's description is overwritten with the values kept at construction.
    header->diskDescription = savedDescription;
    header->partitionDescription.firstSector = firstSector;
    header->partitionDescription.sectorCount = sectorCount;
    header->partitionDescription.partitionType = partitionType;
    return type;
}

void DriveRawFile::applyOptions()
{
    Support_Bloc::applyOptions();
    // Null when no options of that type are set, and then nothing is recorded.
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    if (options != nullptr)
        options->setRawFile(raw->getFileName(), raw->isGrowing());
}

char* DriveRawFile::syncWrites()
{
    return raw->sync();
}

char* DriveRawFile::fillUnwritten()
{
    return raw->fillToEnd();
}

char* DriveRawFile::complete()
{
    // The base's completion result is handed to the file's completion.
    return raw->complete(Support_Bloc::complete());
}

bool DriveRawFile::readSectors(uint64_t first, uint32_t count, void* buffer,
                               ErrorCallback /*callback*/)
{
    // Sectors become bytes: sector 10 with 512-byte sectors starts at byte 5120, and 4 sectors are
    // 2048 bytes. The callback is not used.
    return raw->read(first * sectorSize, (size_t)count * sectorSize, buffer);
}

bool DriveRawFile::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                                ErrorCallback /*callback*/)
{
    return raw->write(first * sectorSize, (size_t)count * sectorSize, buffer);
}

bool DriveRawFile::holdsNothingAt(uint64_t sector) const
{
    // Asks the file about the byte offset where that sector starts.
    return raw->holdsNothingAt(sector * sectorSize);
}
