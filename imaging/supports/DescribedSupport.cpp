// DescribedSupport.cpp -- the description kept in step with the support's
// own fields.
#include "imaging/supports/DescribedSupport.h"

#include <cstring>

// The description is taken as given, with no check against the other fields.
DescribedSupport::DescribedSupport(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                                   uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders,
                                   uint32_t chsAccess, uint8_t mediaDescriptor, uint8_t biosDriveNumber,
                                   const T_Geometry& description)
    : Support_Bloc(sectorSize, firstSector, sectorCount, sectorsPerTrack, heads, cylinders, chsAccess,
                   mediaDescriptor, biosDriveNumber),
      geometry(description)
{
}

// This delegates with an empty description, then fills it from the fields Support_Bloc stored
// rather than from the arguments.
DescribedSupport::DescribedSupport(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                                   uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders,
                                   uint32_t chsAccess, uint8_t mediaDescriptor, uint8_t biosDriveNumber)
    : DescribedSupport(sectorSize, firstSector, sectorCount, sectorsPerTrack, heads, cylinders,
                       chsAccess, mediaDescriptor, biosDriveNumber, T_Geometry())
{
    // Zeroed whole: the description is compared and written byte for byte.
    memset(&geometry, 0, sizeof(geometry));
    // Stored as a last index: 255 heads give lastHead 254, and 1024 cylinders give lastCylinder
    // 1023.
    geometry.lastHead = this->heads - 1;
    geometry.lastCylinder = this->cylinders - 1;
    geometry.sectorsPerTrack = this->sectorsPerTrack;
    geometry.diskSectorCount = this->sectorCount;
    geometry.bytesPerSector = this->sectorSize;
    // The access kind keeps only the low byte of chsAccess.
    geometry.accessKind = (uint8_t)chsAccess;
}

void DescribedSupport::setSectorCount(uint64_t n)
{
    // Each setter updates the base field first and then mirrors the value into the description, so
    // getGeometry keeps up with every change made through these overrides.
    Support_Bloc::setSectorCount(n);
    geometry.diskSectorCount = n;
}

void DescribedSupport::setSectorsPerTrack(uint64_t n)
{
    Support_Bloc::setSectorsPerTrack(n);
    geometry.sectorsPerTrack = n;
}

void DescribedSupport::setHeads(uint64_t n)
{
    Support_Bloc::setHeads(n);
    // Heads and cylinders are stored minus one here too, as in the constructor.
    geometry.lastHead = n - 1;
}

void DescribedSupport::setCylinders(uint64_t n)
{
    Support_Bloc::setCylinders(n);
    geometry.lastCylinder = n - 1;
}

void DescribedSupport::setSectorSize(uint16_t n)
{
    Support_Bloc::setSectorSize(n);
    geometry.bytesPerSector = n;
}
