// Partition.cpp -- what MBR and GPT partitions share: uses taken on the
// disk, transfers relative to it, names, locks, texts and restore checks.
#include "imaging/supports/Partition.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "host/DiskLists.h"
#include "host/SupportDeviceHost.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/OptionsIowrap.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Disque.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/PartitionHostName.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportHelpTexts.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// The list line and the 39-column identification are built in buffers of
// this size: longer output is cut.
const size_t kLineBuffer = 128;

}  // namespace

// Takes the disk's sector size, geometry, CHS access, media descriptor and BIOS drive number, so
// the partition addresses sectors the same way as its disk, but its own range starts at
// entry.firstSector and spans entry.sectorCount.
Partition::Partition(Disque* disk, uint32_t identityKind, uint32_t number,
                     const T_PartitionEntry& entry, Partition* parent)
    : Support_Bloc(disk->getSectorSize(), entry.firstSector, entry.sectorCount,
                   disk->getSectorsPerTrack(), disk->getHeads(), disk->getCylinders(),
                   disk->getChsAccess(), disk->getMediaDescriptor(), disk->getBiosDriveNumber()),
      disk(disk), entry(entry), extraCylinders(0), number(number), parent(parent)
{
    // For its whole life the partition holds one use of its disk and, for a logical partition, one
    // use of its parent extended partition. The destructor gives both back, so neither can be
    // deleted while this partition exists.
    disk->acquireConst(0);
    if (parent != nullptr)
        parent->acquireConst(0);
    // The identity is built from the disk's identity plus this partition's kind and number, so two
    // partitions of one disk differ only by number.
    identity = T_Identity::ofDisk(identityKind, &disk->getIdentity(), number);
}

Partition::~Partition()
{
    // The device is closed or dropped first, while the disk and parent are still held. Then the
    // uses taken in the constructor are given back in the reverse order.
    releaseOrClose();
    if (parent != nullptr)
        parent->release(0);
    disk->release(0);
}

// Uses

Partition* Partition::acquire(unsigned flags)
{
    // This shares acquireConst, so every use of the partition also takes one more use of its disk
    // and parent.
    acquireConst(flags);
    return this;
}

const Partition* Partition::acquireConst(unsigned flags) const
{
    // Each extra use here is matched in release, which gives the disk and parent back one for one.
    // This keeps their counts paired with this partition's count.
    Support_Bloc::acquireConst(flags);
    disk->acquireConst(0);
    if (parent != nullptr)
        parent->acquireConst(0);
    return this;
}

bool Partition::release(unsigned flags) const
{
    // Once deleted, the destructor has given back the uses of the disk and
    // the parent; the members must not be touched.
    Disque* heldDisk = disk;
    Partition* heldParent = parent;
    // A true answer means the base release deleted the partition. On the false path the partition
    // lives on, and the disk and parent uses added by acquireConst for this use are given back
    // through the copies.
    if (Support_Bloc::release(flags))
        return true;
    if (heldParent != nullptr)
        heldParent->release(0);
    heldDisk->release(0);
    return false;
}

bool Partition::usesSupport(const Support_Bloc* other) const
{
    // Checks the partition itself, then its disk, then recurses up the parent chain. A logical
    // partition therefore also uses whatever its extended partition or disk uses.
    if (Support_Bloc::usesSupport(other) || disk->usesSupport(other))
        return true;
    return parent != nullptr && parent->usesSupport(other);
}

Support_Bloc::T_GeometryList Partition::listGeometries()
{
    // A partition has no geometry of its own; it offers the disk's list.
    return disk->listGeometries();
}

// Numbers and names

uint32_t Partition::getMainNumber() const
{
    const Partition* top = this;
    // Climbs to the topmost ancestor. For example, a partition numbered 6 whose parent is numbered
    // 2 and has no parent itself reports 2.
    while (top->parent != nullptr)
        top = top->parent;
    return top->number;
}

uint8_t Partition::getExtendedNumber() const
{
    // A partition without a parent always reports 0, whatever entry.extendedNumber holds.
    return parent != nullptr ? entry.extendedNumber : 0;
}

void Partition::getBootAreaSize(int* bootType, uint64_t* count)
{
    *bootType = 0;
    *count = 0;
    if (isFat()) {
        *bootType = EnTete::kTypeBootSector;
        // For FAT, the boot area must cover whichever FAT variant is found. The count is the
        // largest one reported by the FAT12, FAT16 and FAT32 drivers; answers of 1, 2 and 3 give
        // 3. Non-positive answers are skipped, and other filesystems keep type 0 and count 0.
        static const int kFatKinds[] = { kDriverFat12, kDriverFat16, kDriverFat32 };
        for (int kind : kFatKinds) {
            int sectors = DriverManager::getDetectionSectorCount(kind, sectorSize);
            if (sectors > 0 && (uint64_t)sectors > *count)
                *count = (uint64_t)sectors;
        }
    } else if (isNtfs()) {
        *bootType = EnTete::kTypeBootSector;
        int sectors = DriverManager::getDetectionSectorCount(kDriverNtfs, sectorSize);
        *count = sectors > 0 ? (uint64_t)sectors : 0;
    } else if (isExt2()) {
        *bootType = EnTete::kTypeSuperBlock;
        int sectors = DriverManager::getDetectionSectorCount(kDriverExt2, sectorSize);
        *count = sectors > 0 ? (uint64_t)sectors : 0;
    }
}

void Partition::setExtraCylinders(uint8_t n)
{
    // The auxiliary header byte keeps only the latest n. The end cylinder is added to rather than
    // set, so each call moves it further.
    extraCylinders = n;
    entry.endCylinder = (uint16_t)(entry.endCylinder + n);
}

void Partition::addName(const char* name, bool own)
{
    // The name is also registered on the disk and on the parent, without ownership there, so it
    // shows among their names too. Only this partition's own record may own the string.
    disk->addName(name, false);
    if (parent != nullptr)
        parent->addName(name, false);
    Support_Bloc::addName(name, own);
}

void Partition::removeName(const char* name)
{
    disk->removeName(name);
    if (parent != nullptr)
        parent->removeName(name);
    Support_Bloc::removeName(name);
}

// Mounts are recorded in the options only for a disk of the machine: an
// options file cannot name a simulated disk or a raw file's disk.
static void recordMount(const Partition* partition, uint32_t mountNumber, bool add)
{
    // A disk number at or above diskCount() is not a disk of the machine, so nothing is recorded.
    OptionsIowrap* options = optionsAs<OptionsIowrap>();
    uint8_t diskNumber = partition->getDisk()->getDiskNumber();
    if (options == nullptr || diskNumber >= diskCount())
        return;
    OptionsIowrap::T_DescriptionMount mount;
    mount.mountNumber = (int)mountNumber;
    mount.kind = 0;
    mount.diskNumber = diskNumber;
    // The mount is keyed by disk, main and extended numbers, the same numbers applyOptions records
    // for the chosen element.
    mount.mainNumber = (int)partition->getMainNumber();
    mount.extendedNumber = partition->getExtendedNumber();
    mount.devicePath = nullptr;
    if (add)
        options->addMount(mount);
    else
        options->removeMount(mount);
}

void Partition::addMountName(uint32_t mountNumber)
{
    Support_Bloc::addMountName(mountNumber);
    recordMount(this, mountNumber, true);
}

void Partition::removeMountName(uint32_t mountNumber)
{
    Support_Bloc::removeMountName(mountNumber);
    recordMount(this, mountNumber, false);
}

void Partition::applyOptions()
{
    // The disk records its own numbers first, as the options require, before the partition sets
    // its main and extended numbers.
    disk->applyOptions();
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    if (options == nullptr)
        return;
    options->setMainPart(getMainNumber());
    options->setExtPart(getExtendedNumber());
}

// Checks

bool Partition::isWritable() const
{
    // Writing needs both the partition's own flag and a writable disk.
    return writable && disk->isWritable();
}

const char* Partition::checkFileCreation(const char* path) const
{
    const char* refusal = Support_Bloc::checkFileCreation(path);
    // When the partition accepts but its disk is read-only, the disk's own check gives the answer
    // instead.
    if (refusal == nullptr && !disk->isWritable())
        refusal = disk->checkFileCreation(path);
    return refusal;
}

char* Partition::complete()
{
    char* result = Support_Bloc::complete();
    // Only an extended partition also completes the disk. A non-null disk result replaces the
    // partition's, which is freed.
    if (isExtended()) {
        char* diskResult = disk->complete();
        if (diskResult != nullptr) {
            free(result);
            result = diskResult;
        }
    }
    return result;
}

char* Partition::syncWrites()
{
    return disk->syncWrites();
}

// A partition of a new disk raw file is recognised within the file's full
// size: the file is completed before the partition's held sectors.
char* Partition::fillUnwritten()
{
    return disk->fillUnwritten();
}

bool Partition::retrySingleSectors() const
{
    // Partitions never fall back to reading one sector at a time.
    return false;
}

// Transfers

bool Partition::readSectors(uint64_t first, uint32_t count, void* buffer, ErrorCallback callback)
{
    // The first sector is relative to the partition. A partition starting at 2048 reading its
    // sector 10 reads disk sector 2058.
    return disk->readSectorsChecked(first + firstSector, count, buffer, callback);
}

bool Partition::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                             ErrorCallback callback)
{
    // A closed partition writes only inside the disk's write window.
    return disk->writeSectorsChecked(first + firstSector, count, buffer, callback, opened);
}

// Header description

int Partition::fillHeaderDescription(EnTete::T_Header* header)
{
    // The disk fills its fields first, then the base class fills its own. The partition's
    // auxiliary byte and entry are written last, so they win over anything written before.
    disk->fillHeaderDescription(header);
    int type = Support_Bloc::fillHeaderDescription(header);
    header->auxiliaryByte = extraCylinders;
    header->partitionDescription = entry;
    return type;
}

// Texts

char* Partition::getText(int kind)
{
    // When the partition has a host device name, that name is shown in place of its number.
    const char* host = hostDeviceName();
    switch (kind) {
    case 0:
        return formatAllocated(messageText(msgPartitionTitle), (unsigned)number);
    case 1: {
        char numberText[16];
        formatString(numberText, sizeof(numberText), "%u", (unsigned)number);
        char* type = getTypeName();
        char* size = sizeText((uint64_t)sectorSize * sectorCount, true, false);
        char* label = getTextOrEmpty(15);
        // Lines longer than kLineBuffer are cut. Each case returns a new string that the caller
        // frees.
        char line[kLineBuffer];
        if (parent != nullptr)
            formatString(line, sizeof(line), messageText(msgPartitionLogicalLine),
                         (unsigned)getMainNumber(), host != nullptr ? host : numberText, type,
                         size, label);
        else
            formatString(line, sizeof(line), messageText(msgPartitionMainLine),
                         host != nullptr ? host : numberText, type, size, label);
        free(type);
        free(size);
        free(label);
        return duplicateString(line);
    }
    case 4: {
        char* diskText = disk->getTextOrEmpty(4);
        // Only the disk text before the first '|' is kept in the identification.
        char* bar = strchr(diskText, '|');
        if (bar != nullptr)
            *bar = '\0';
        char line[kLineBuffer];
        if (parent != nullptr)
            formatString(line, sizeof(line), messageText(msgPartitionLogicalId), diskText,
                         (unsigned)getExtendedNumber(), (unsigned)getMainNumber(),
                         host != nullptr ? host : "");
        else
            formatString(line, sizeof(line), messageText(msgPartitionMainId), diskText,
                         (unsigned)getMainNumber(), host != nullptr ? host : "");
        free(diskText);
        return duplicateString(line);
    }
    case 5:
    case 6: {
        char* diskText = disk->getTextOrEmpty(6);
        char* own = parent != nullptr
                        ? formatAllocated(messageText(msgPartitionLogicalNumber),
                                          (unsigned)getExtendedNumber(), (unsigned)getMainNumber())
                        : formatAllocated(messageText(msgPartitionMainNumber),
                                          (unsigned)getMainNumber());
        // Kinds 5 and 6 give the disk's text on one line and the partition's numbers on the next.
        char* text = formatAllocated("%s\n%s", diskText, own);
        free(diskText);
        free(own);
        return text;
    }
    case 7:
        return duplicateString(messageText(msgElementPartToSave));
    case 8:
        return duplicateString(messageText(msgElementWhatToSave));
    case 14: {
        char* type = getTypeName();
        char* size = sizeText((uint64_t)sectorSize * sectorCount, true, true);
        char* text = host != nullptr
                         ? formatAllocated(messageText(msgPartitionOptionsHeadDrive), type, size,
                                           host)
                         : formatAllocated(messageText(msgPartitionOptionsHead), type, size);
        free(type);
        free(size);
        return text;
    }
    case 15:
        // The volume label, returned as is to the caller.
        return getVolumeLabel();
    case 16:
        return duplicateString(messageText(helpElementPartToSave));
    default:
        return Support_Bloc::getText(kind);
    }
}

// Streams

Support_Bloc::T_FluxList Partition::buildSaveStreams(bool* selectedByOptions)
{
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    // Streams that need the device open are refused by canUseStream when
    // the open fails.
    ensureOpen();
    int bootType = 0;
    uint64_t bootCount = 0;
    getBootAreaSize(&bootType, &bootCount);
    bool chosen = false;
    // The address of chosen is passed only when the caller asked, so the options may pick a
    // filesystem stream. When they do, that stream is the only one offered.
    Flux_Bloc* filesystem = detectFilesystemStream(selectedByOptions != nullptr ? &chosen : nullptr,
                                                   entry.partitionType, bootCount);
    T_FluxList streams;
    if (chosen) {
        *selectedByOptions = true;
        if (filesystem != nullptr)
            streams.add(filesystem);
    } else {
        // Otherwise the order is the whole-partition stream, then the filesystem stream, then the
        // boot-sector stream. Any stream that cannot be built is skipped.
        Flux_Bloc* whole =
            canUseStream(EnTete::kTypeWhole, true) ? newFluxBlocComplet(this, true, true, 0) : nullptr;
        if (whole != nullptr)
            streams.add(whole);
        if (filesystem != nullptr)
            streams.add(filesystem);
        Flux_Bloc* boot = buildBootSectorStream(bootType, bootCount, true, false);
        if (boot != nullptr)
            streams.add(boot);
    }
    // Balances the ensureOpen above, whether or not it succeeded.
    releaseOrClose();
    return streams;
}

Support_Bloc::T_FluxList Partition::buildRestoreStreams(const EnTete::T_Header* header,
                                                        const EnTete::T_RestoreLimits* limits,
                                                        bool* /*selectedByOptions*/,
                                                        const char** error)
{
    T_FluxList streams;
    if (error != nullptr)
        *error = nullptr;
    // A refused header stops the restore before the device is ever opened.
    const char* refusal = restoreRefusal(header);
    if (refusal != nullptr) {
        if (error != nullptr)
            *error = refusal;
        return streams;
    }
    const char* openError = ensureOpen();
    // A failed open stops the restore only when the saved filesystem's stream needs the device.
    if (openError != nullptr && !canUseStream(header->filesystemType, false)) {
        if (error != nullptr)
            *error = openError;
        releaseOrClose();
        return streams;
    }
    int bootType = 0;
    uint64_t bootCount = 0;
    getBootAreaSize(&bootType, &bootCount);
    Flux_Bloc* stream =
        buildRestoreStream(*header, hasSavedDescription(header), limits, bootCount, error);
    if (stream != nullptr)
        streams.add(stream);
    releaseOrClose();
    return streams;
}

// Restore checks

const char* Partition::restoreRefusal(const EnTete::T_Header* header)
{
    // The checks run in order: sector size, then saved support type, then compatibility, which
    // -force skips.
    if (header->diskDescription.bytesPerSector != sectorSize)
        return messageText(msgRestoreSectorSize);
    int saved = header->supportType;
    if (saved != EnTete::kSupportMbrPartition && saved != EnTete::kSupportGptPartition &&
        saved != EnTete::kSupportDriveRawFile)
        return messageText(msgSupportNotSameType);
    if (!forceOption() && !isCompatibleWith(header))
        return messageText(msgPartitionNotCompatible);
    return nullptr;
}

bool Partition::hasSavedDescription(const EnTete::T_Header* header)
{
    EnTete::T_Header own;
    memset(&own, 0, sizeof(own));
    // Builds this partition's own header description so it can be compared with the saved one.
    fillHeaderDescription(&own);
    // Between two MBR partitions the numbers do not count: a partition
    // restored into another slot is still the same element.
    if (own.supportType == EnTete::kSupportMbrPartition &&
        header->supportType == EnTete::kSupportMbrPartition) {
        own.partitionDescription.mainNumber = header->partitionDescription.mainNumber;
        own.partitionDescription.extendedNumber = header->partitionDescription.extendedNumber;
    }
    // The disk must accept the saved disk description before the partition bytes are compared at
    // all.
    if (!disk->acceptsDescription(header->diskDescription))
        return false;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&own);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(header);
    // Compares two byte ranges of the headers, 69 to 71 and 73 to 101. Byte 72 and every other
    // byte are left out.
    return memcmp(a + 69, b + 69, 3) == 0 && memcmp(a + 73, b + 73, 29) == 0;
}

const char* Partition::hostDeviceName() const
{
    return partitionHostName(names, ownNames, isExtended());
}

const char* Partition::open()
{
    // Each step runs only when the one before it gave no refusal: the base open, then the
    // partition's own refusal check, then locking the host devices.
    const char* refusal = Support_Bloc::open();
    if (refusal == nullptr)
        refusal = partitionOpenRefusal(isExtended());
    if (refusal == nullptr)
        refusal = lockHostDevices(0);
    return refusal;
}

void Partition::close()
{
    // Unlocks only when partitionOpenRefusal passes, the same condition under which open went on
    // to lock the host devices.
    if (partitionOpenRefusal(isExtended()) == nullptr)
        unlockHostDevices(0);
    Support_Bloc::close();
}
