// DescribedSupport.h -- a disk, floppy or device support whose saved
// description (the geometry record of the backup header) follows every
// change of the support's own fields.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DESCRIBED_SUPPORT_H
#define TARVELKIT_IMAGING_SUPPORTS_DESCRIBED_SUPPORT_H

#include <cstdint>

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

class DescribedSupport : public Support_Bloc
{
public:
    // The 38-byte description stored unchanged at header bytes 34-71:
    // lastHead = heads - 1, lastCylinder = cylinders - 1, sectorsPerTrack,
    // diskSectorCount, bytesPerSector, accessKind (1 CHS, 0 LBA).
    typedef EnTete::T_DiskDescription T_Geometry;

    // The support's fields as Support_Bloc takes them, and its description.
    DescribedSupport(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                     uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders, uint32_t chsAccess,
                     uint8_t mediaDescriptor, uint8_t biosDriveNumber, const T_Geometry& description);
    // The same, with the description made of those fields: a support
    // that has no saved geometry of its own (access kind chsAccess,
    // reserved bytes 0).
    DescribedSupport(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                     uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders, uint32_t chsAccess,
                     uint8_t mediaDescriptor, uint8_t biosDriveNumber);

    void setSectorCount(uint64_t n) override;
    void setSectorsPerTrack(uint64_t n) override;
    void setHeads(uint64_t n) override;
    void setCylinders(uint64_t n) override;
    void setSectorSize(uint16_t n) override;

    const T_Geometry& getGeometry() const { return geometry; }

protected:
    T_Geometry geometry;
};

#endif
