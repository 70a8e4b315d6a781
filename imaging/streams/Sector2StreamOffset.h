// Sector2StreamOffset.h -- the sector map of a backup: where in the data
// stream the bytes of a saved sector start, and how many follow in one piece.
#ifndef TARVELKIT_IMAGING_STREAMS_SECTOR2_STREAM_OFFSET_H
#define TARVELKIT_IMAGING_STREAMS_SECTOR2_STREAM_OFFSET_H

#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/BitMap.h"

// Filled by one mapping pass of a restore stream, then only looked up.
// Data offsets count the bytes the restore stream received, from 0.
//
// Two modes. As soon as one mapping exists, lookups use the mappings alone.
// Without one, the layout holds: the leading sectors lie whole and in order
// at the start of the sector data, then the units whose bit is set, in
// order. In both modes the zones to ignore (headers without sector data)
// are then stepped over. Zones and mappings are only ever appended or
// extended, and stay ascending.
class Sector2StreamOffset
{
public:
    struct T_ZoneToIgnore
    {
        uint64_t offset;
        uint64_t length;
    };

    struct T_SectorMapping
    {
        uint64_t offset;
        uint64_t firstSector;
        uint64_t sectorCount;
    };

    typedef BasicArray<T_ZoneToIgnore, T_ZoneToIgnore const> T_ZoneList;
    typedef BasicArray<T_SectorMapping, T_SectorMapping const> T_MappingList;

    Sector2StreamOffset(uint64_t totalSectors, uint32_t sectorSize);
    Sector2StreamOffset(const Sector2StreamOffset&) = delete;
    Sector2StreamOffset& operator=(const Sector2StreamOffset&) = delete;
    ~Sector2StreamOffset();

    // unitTotal 0 means no limit on the bitmap's units; a held bitmap with
    // more is cut to it.
    void setBitmapLayout(uint64_t leadingSectors, uint64_t unitTotal, uint32_t sectorsPerUnit);
    // Takes bitmap, made with new, and deletes the one held before unless
    // it is the same. A limit (not 0) and then the unit total cut it.
    void setBitmap(BitMap* bitmap, uint64_t limit);
    // Adds the first bits of bitmap (all, or limit when not 0) behind the
    // held ones, up to the unit total; the caller keeps bitmap.
    void appendBitmap(const BitMap& bitmap, uint64_t limit);

    // A zone must continue the last one, or start a whole number of sectors
    // after it (after 0 for the first one); a run of sectors must not go
    // back in data or in sectors. Anything else ends the program with the
    // offset.
    void addZoneToIgnore(uint64_t offset, uint64_t length);
    void addMapping(uint64_t offset, uint64_t firstSector, uint64_t count);

    // count: in, the sectors wanted from sector on; out, the sectors that
    // lie in one piece from the returned data offset, 0 when the sector is
    // not in the backup.
    uint64_t lookup(uint64_t sector, uint32_t& count) const;

    uint64_t getTotalSectors() const { return totalSectors; }
    uint32_t getSectorSize() const { return sectorSize; }
    uint64_t getLeadingSectors() const { return leadingSectors; }
    uint64_t getUnitTotal() const { return unitTotal; }
    uint32_t getSectorsPerUnit() const { return sectorsPerUnit; }
    // Null while no bitmap is held; owned by the map.
    const BitMap* getBitmap() const { return bitmap; }
    const T_ZoneList& getZones() const { return zones; }
    const T_MappingList& getMappings() const { return mappings; }

private:
    void cutBitmap(uint64_t bitCount);
    // Runs from sector in layout mode; the offset counts sector data only.
    bool lookupLayout(uint64_t sector, uint64_t wanted, uint64_t* offset,
                      uint64_t* count) const;
    uint64_t setBitsBelow(uint64_t unit) const;
    [[noreturn]] void stopAtOffset(uint64_t offset) const;

    uint64_t totalSectors;
    uint64_t leadingSectors;
    uint64_t unitTotal;
    uint32_t sectorSize;
    uint32_t sectorsPerUnit;
    BitMap* bitmap;
    T_ZoneList zones;
    T_MappingList mappings;
};

#endif
