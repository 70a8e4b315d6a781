// WholeDrive.cpp -- what floppies and devices do alike: the streams of a
// support saved whole, their restore checks, texts and header description.
#include "imaging/supports/WholeDrive.h"

#include <cstring>

#include "foundation/Allocation.h"
#include "imaging/supports/DriveStreams.h"
#include "imaging/supports/SupportHelpTexts.h"
#include "imaging/supports/SupportMessages.h"

WholeDrive::WholeDrive(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                       uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders,
                       uint32_t chsAccess, uint8_t mediaDescriptor, uint8_t biosDriveNumber)
    : DescribedSupport(sectorSize, firstSector, sectorCount, sectorsPerTrack, heads, cylinders,
                       chsAccess, mediaDescriptor, biosDriveNumber)
{
}

Support_Bloc::T_FluxList WholeDrive::buildSaveStreams(bool* selectedByOptions)
{
    return buildDriveSaveStreams(this, selectedByOptions);
}

Support_Bloc::T_FluxList WholeDrive::buildRestoreStreams(const EnTete::T_Header* header,
                                                         const EnTete::T_RestoreLimits* limits,
                                                         bool* /*selectedByOptions*/,
                                                         const char** error)
{
    // Both restore checks are computed here before any stream is built: the refusal, or null, and
    // whether the header's saved description is byte-for-byte this support's geometry.
    return buildDriveRestoreStreams(this, header, limits, restoreRefusal(header),
                                    hasSavedDescription(header), error);
}

// The support type a header gets is the identity's kind: a restore takes
// the same kind back, or a drive raw file.
const char* WholeDrive::restoreRefusal(const EnTete::T_Header* header) const
{
    if (header->diskDescription.bytesPerSector != sectorSize)
        return messageText(msgRestoreSectorSize);
    // Any kind other than the support's own is refused except a drive raw file, which may be
    // restored onto either a floppy or a device.
    if (header->supportType != identity.kind &&
        header->supportType != EnTete::kSupportDriveRawFile)
        return messageText(msgSupportNotSameType);
    return nullptr;
}

bool WholeDrive::hasSavedDescription(const EnTete::T_Header* header) const
{
    // The whole geometry is compared as raw bytes, so any single differing field, such as the head
    // count, makes this false.
    return memcmp(&header->diskDescription, &geometry, sizeof(geometry)) == 0;
}

int WholeDrive::fillHeaderDescription(EnTete::T_Header* header)
{
    // The base fills its part first and its support type is returned unchanged; only the
    // description and extent are overwritten after it.
    int type = DescribedSupport::fillHeaderDescription(header);
    header->diskDescription = geometry;
    header->partitionDescription.firstSector = firstSector;
    header->partitionDescription.sectorCount = sectorCount;
    return type;
}

const char* WholeDrive::nameInTexts() const
{
    // Only the first name counts, and only when it is the support's own host path: "/dev/sdb"
    // gives "sdb".
    if (names.getSize() > 0 && ownNames[0] && isHostAbsolutePath(names[0]))
        return strrchr(names[0], '/') + 1;
    return "";
}

char* WholeDrive::getText(int kind)
{
    switch (kind) {
    case 7:
        return duplicateString(messageText(msgElementPartToSave));
    case 15:
        // The label is an owned copy, or null, looked up once and cached by Support_Bloc.
        return getVolumeLabel();
    case 16:
        return duplicateString(messageText(helpElementPartToSave));
    default:
        return DescribedSupport::getText(kind);
    }
}
