// Peripherique_Dos.cpp -- the block device named by a path: geometry from
// its boot sector, transfers on its descriptor, texts, header description.
#include "imaging/supports/Peripherique_Dos.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "host/DeviceIO.h"
#include "imaging/supports/LockManager.h"
#include "host/SupportDeviceHost.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/OptionsIowrap.h"
#include "imaging/supports/DriveStreams.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/SupportDeviceSync.h"
#include "imaging/supports/SupportHelpTexts.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// The fixed-size texts are formatted into a buffer of this size.
const size_t kTextBuffer = 256;

// The kinds whose boot sectors give a geometry, in the order asked.
const int kBootKinds[] = { kDriverFat12, kDriverFat16, kDriverFat32, kDriverNtfs };

}  // namespace

// Builds the base geometry from the probe's record and takes over fd, which the destructor flushes
// and unlocks; path is copied, so the caller keeps its own string.
Peripherique_Dos::Peripherique_Dos(const char* path, DeviceHandle fd, int transferMode,
                                   uint16_t sectorSize, uint64_t firstSector,
                                   const T_DeviceGeometry& record)
    : WholeDrive(sectorSize, firstSector, record.sectorCount, record.sectorsPerTrack, record.heads, 1,
                 0, record.mediaDescriptor, record.biosDriveNumber),
      fd(fd), transferMode(transferMode), path(duplicateString(path))
{
    addName(path, true);

    // An invalid descriptor (-1) skips the boot sector, leaving the probe's sectorsPerTrack and
    // heads as the geometry.
    if (isDeviceHandleValid(fd))
        readBootParameters(record);
    // Sectors per cylinder; zero when either heads or sectorsPerTrack is unknown, and no cylinder
    // count is set then. readBootParameters must run first so its heads and sectors per track are
    // used here. With 255 heads, 63 sectors, firstSector 2048 and 1000000 sectors: (1002048 +
    // 16064) / 16065 = 63 cylinders, which counts the device's end on its disk, rounded up.
    uint64_t cylinder = heads * sectorsPerTrack;
    if (cylinder != 0)
        setCylinders((firstSector + sectorCount + cylinder - 1) / cylinder);
    // The identity takes the owned copy, not the caller's path, so it stays valid until the
    // destructor frees it.
    identity = T_Identity::ofText(kIdentityDevice, this->path);
}

void Peripherique_Dos::readBootParameters(const T_DeviceGeometry& record)
{
    // n becomes the largest count of sectors that any of the four kinds needs to recognise its
    // boot sector.
    uint64_t n = 0;
    for (int kind : kBootKinds) {
        int count = DriverManager::getDetectionSectorCount(kind, sectorSize);
        // Kinds that report zero or a negative count add nothing to the read.
        if (count > 0 && (uint64_t)count > n)
            n = (uint64_t)count;
    }
    // Capped so a tiny device is not read past its end.
    if (n > sectorCount)
        n = sectorCount;
    // Nothing to read: the record's geometry stands.
    if (n == 0)
        return;
    // For example, 16 sectors of 512 bytes give an 8192-byte buffer.
    size_t bytes = (size_t)(n * sectorSize);
    uint8_t* buffer = static_cast<uint8_t*>(allocMemory(bytes));
    // A failed read leaves the geometry as the probe gave it; the buffer is freed either way.
    if (readSectors(0, (uint32_t)n, buffer, nullptr)) {
        for (int kind : kBootKinds) {
            // Each kind starts again from the record's values, so a kind that fails cannot pass
            // partly changed values to the next one.
            uint32_t perTrack = (uint32_t)record.sectorsPerTrack;
            uint32_t headCount = (uint32_t)record.heads;
            uint8_t media = record.mediaDescriptor;
            uint8_t drive = record.biosDriveNumber;
            if (!DriverManager::readBootParameters(kind, buffer, bytes,
                                                   sectorCount * sectorSize, nullptr, &perTrack,
                                                   &headCount, &media, &drive, nullptr, nullptr))
                continue;
            mediaDescriptor = media;
            biosDriveNumber = drive;
            setSectorsPerTrack(perTrack);
            setHeads(headCount);
            // The first kind, in kBootKinds order, whose parser accepts the sectors wins; the
            // others are not tried.
            break;
        }
    }
    free(buffer);
}

Peripherique_Dos::~Peripherique_Dos()
{
    if (isDeviceHandleValid(fd)) {
        // A failed flush is only reported when something was written; the lock is released either
        // way.
        if (!flushDeviceBeforeUnlock(fd) && writtenTo)
            reportReleaseFailure(*this, errno);
        LockManager::unlockDeviceByFd(fd);
    }
    free(path);
}

Peripherique_Dos* Peripherique_Dos::acquire(unsigned flags)
{
    // Both acquires share one path through Support_Bloc, not WholeDrive.
    acquireConst(flags);
    return this;
}

const Peripherique_Dos* Peripherique_Dos::acquireConst(unsigned flags) const
{
    Support_Bloc::acquireConst(flags);
    return this;
}

bool Peripherique_Dos::readSectors(uint64_t first, uint32_t count, void* buffer,
                                   ErrorCallback /*callback*/)
{
    // Without a descriptor every transfer fails; the error callback is never used.
    if (!isDeviceHandleValid(fd))
        return false;
    return deviceReadSectors(fd, first, count, sectorSize, buffer);
}

bool Peripherique_Dos::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                                    ErrorCallback /*callback*/)
{
    if (!isDeviceHandleValid(fd))
        return false;
    return deviceWriteSectors(fd, first, count, sectorSize, buffer);
}

void Peripherique_Dos::applyOptions()
{
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    // The first name, the path given at construction, becomes the options' device.
    if (options != nullptr && names.getSize() > 0)
        options->setDevice(names[0]);
}

// Keeps the options' list of mounts in step with this device's mount names; nothing is recorded
// unless the options are OptionsIowrap and a name exists.
void Peripherique_Dos::recordMount(uint32_t mountNumber, bool add)
{
    OptionsIowrap* options = optionsAs<OptionsIowrap>();
    if (options == nullptr || names.getSize() == 0)
        return;
    OptionsIowrap::T_DescriptionMount mount;
    mount.mountNumber = (int)mountNumber;
    mount.kind = 1;
    mount.diskNumber = 0;
    mount.mainNumber = 0;
    mount.extendedNumber = 0;
    mount.devicePath = names[0];
    if (add)
        options->addMount(mount);
    else
        options->removeMount(mount);
}

void Peripherique_Dos::addMountName(uint32_t mountNumber)
{
    // The base records the mount name before the options learn of it.
    Support_Bloc::addMountName(mountNumber);
    recordMount(mountNumber, true);
}

void Peripherique_Dos::removeMountName(uint32_t mountNumber)
{
    Support_Bloc::removeMountName(mountNumber);
    recordMount(mountNumber, false);
}

int Peripherique_Dos::fillHeaderDescription(EnTete::T_Header* header)
{
    int type = WholeDrive::fillHeaderDescription(header);
    // The disk number is the first character of the first name, e.g. '/' (47) for a path starting
    // with a slash; 0 when there is no name.
    header->diskNumber = names.getSize() > 0 ? (uint8_t)names[0][0] : 0;
    return type;
}

bool Peripherique_Dos::hasSavedDescription(const EnTete::T_Header* header) const
{
    // A description saved for another start on the disk is refused even when the base accepts it.
    return WholeDrive::hasSavedDescription(header) &&
           header->partitionDescription.firstSector == firstSector;
}

char* Peripherique_Dos::syncWrites()
{
    return syncSupportDevice(*this, fd);
}

// Kinds 0, 1, 4, 5, 6, 8 and 14 are answered here, the rest by WholeDrive; each answer is an owned
// copy, formatted first in a 256-byte buffer.
char* Peripherique_Dos::getText(int kind)
{
    const char* name = nameInTexts();
    char text[kTextBuffer];
    switch (kind) {
    case 0:
        formatString(text, sizeof(text), messageText(msgDeviceTitle), name);
        return duplicateString(text);
    case 1: {
        // The size in bytes, e.g. 512 × 1000000 = 512000000.
        char* size = sizeText((uint64_t)sectorSize * sectorCount, true, false);
        // The text of kind 15, as an owned string, fills the line's label and is freed afterwards.
        char* label = getTextOrEmpty(15);
        formatString(text, sizeof(text), messageText(msgDeviceLine), name, size, label);
        free(size);
        free(label);
        return duplicateString(text);
    }
    case 4:
        formatString(text, sizeof(text), messageText(msgDeviceId), name);
        return duplicateString(text);
    case 5:
    case 6:
        formatString(text, sizeof(text), messageText(msgDeviceOptions), name);
        return duplicateString(text);
    case 8:
        return duplicateString(messageText(msgElementWhatToSave));
    case 14: {
        char* size = sizeText((uint64_t)sectorSize * sectorCount, true, true);
        formatString(text, sizeof(text), messageText(msgDeviceOptionsHead), name, size);
        free(size);
        return duplicateString(text);
    }
    default:
        return WholeDrive::getText(kind);
    }
}
