// FloppyMedia.h -- the FAT media descriptor byte of the standard floppy
// sizes.
#ifndef TARVELKIT_HOST_FLOPPY_MEDIA_H
#define TARVELKIT_HOST_FLOPPY_MEDIA_H

#include <cstdint>

// The descriptor of a floppy of sectorCount 512-byte sectors, or
// defaultDescriptor when no standard floppy has that size.
uint8_t mediaDescriptorFromSectorCount(uint64_t sectorCount, uint8_t defaultDescriptor);

#endif
