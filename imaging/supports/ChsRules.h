// ChsRules.h -- the cylinder-sector word of MBR entries and the disk-size
// barriers of CHS and 28-bit addressing.
#ifndef TARVELKIT_IMAGING_SUPPORTS_CHS_RULES_H
#define TARVELKIT_IMAGING_SUPPORTS_CHS_RULES_H

#include <cstdint>

// The word holds the sector in bits 0-5, cylinder bits 8-9 in bits 6-7 and
// cylinder bits 0-7 in bits 8-15.
void unpackChsWord(uint16_t word, unsigned* sector, unsigned* cylinder);

// Cylinder bits above 9 are lost.
uint16_t packChsCylinderSector(unsigned sector, unsigned cylinder);

// True when growing a sector count from oldCount to newCount reaches over
// one of the last sectors below 1024x256x63 sectors, 4096x256x63 sectors
// and 2^28 sectors: a size probe must never cross one of these barriers.
bool crossesChsLimit(uint64_t oldCount, uint64_t newCount);

#endif
