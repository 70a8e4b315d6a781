// WholeDrive.h -- a floppy or a device: a support without partition table,
// saved and restored as a whole, described by its own fields.
#ifndef TARVELKIT_IMAGING_SUPPORTS_WHOLE_DRIVE_H
#define TARVELKIT_IMAGING_SUPPORTS_WHOLE_DRIVE_H

#include <cstdint>

#include "imaging/backup/EnTete.h"
#include "imaging/supports/DescribedSupport.h"

class WholeDrive : public DescribedSupport
{
public:
    // The support's fields as Support_Bloc takes them; the description is
    // made of them.
    WholeDrive(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
               uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders, uint32_t chsAccess,
               uint8_t mediaDescriptor, uint8_t biosDriveNumber);

    // The whole element, its filesystem and its boot sector; or the one
    // stream that "filesystem=" chooses, with the flag set.
    T_FluxList buildSaveStreams(bool* selectedByOptions) override;
    // The restore stream of a saved element of this kind or a drive raw
    // file, or the first refusal through error.
    T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* limits,
                                   bool* selectedByOptions, const char** error) override;
    // The texts every whole drive gives alike: what to save, its volume
    // label and the help of that choice.
    char* getText(int kind) override;
    // The description and the extent of the element; the subclass adds
    // its disk number.
    int fillHeaderDescription(EnTete::T_Header* header) override;

    // The first refusal of a restore of the saved element of header onto
    // this support before any stream is built (sector size, support type),
    // or null.
    const char* restoreRefusal(const EnTete::T_Header* header) const;
    // The saved description (header bytes 34-71) is this support's.
    virtual bool hasSavedDescription(const EnTete::T_Header* header) const;

protected:
    // The last part of the support's first name when that is a host path
    // of its own, else "": how the texts name the drive.
    const char* nameInTexts() const;
};

#endif
