// Sector2StreamOffset.cpp -- the sector map: filling by layout, bitmap,
// zones and mappings, and the lookup of a sector's data offset.
#include "imaging/streams/Sector2StreamOffset.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "imaging/streams/StreamMessages.h"

namespace {

// Number of set bits in each 4-bit value.
const unsigned char kSetBitsInNibble[16] = {
    0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4
};

// Null is ignored; the bitmap's storage is released before the object itself is deleted.
void deleteBitmap(BitMap* bitmap)
{
    if (bitmap == nullptr)
        return;
    bitmap->release();
    delete bitmap;
}

}  // namespace

// The layout fields start at zero, so every lookup fails until a layout with a bitmap, or a
// mapping, is set.
Sector2StreamOffset::Sector2StreamOffset(uint64_t totalSectors, uint32_t sectorSize)
    : totalSectors(totalSectors), leadingSectors(0), unitTotal(0), sectorSize(sectorSize),
      sectorsPerUnit(0), bitmap(nullptr)
{
}

Sector2StreamOffset::~Sector2StreamOffset()
{
    deleteBitmap(bitmap);
}

// This only ever shrinks the bitmap: a bitCount of 0 means no limit, and a bitmap already at or
// below bitCount is left as it is.
void Sector2StreamOffset::cutBitmap(uint64_t bitCount)
{
    if (bitmap != nullptr && bitCount != 0 && bitmap->bitCount > bitCount)
        bitmap->resize(bitCount);
}

void Sector2StreamOffset::setBitmapLayout(uint64_t leading, uint64_t units, uint32_t perUnit)
{
    leadingSectors = leading;
    unitTotal = units;
    sectorsPerUnit = perUnit;
    cutBitmap(unitTotal);
}

void Sector2StreamOffset::setBitmap(BitMap* newBitmap, uint64_t limit)
{
    // The old bitmap is deleted only when it differs, so passing the held one again just applies
    // the cuts.
    if (bitmap != newBitmap)
        deleteBitmap(bitmap);
    bitmap = newBitmap;
    cutBitmap(limit);
    cutBitmap(unitTotal);
}

void Sector2StreamOffset::appendBitmap(const BitMap& source, uint64_t limit)
{
    // With nothing held yet, the source is copied whole into a new bitmap and cut like one that
    // setBitmap takes.
    if (bitmap == nullptr) {
        BitMap* copy = new BitMap;
        BitMap::copy(copy, source);
        setBitmap(copy, limit);
        return;
    }
    uint64_t old = bitmap->bitCount;
    uint64_t add = source.bitCount;
    if (limit != 0 && limit < add)
        add = limit;
    uint64_t total = old + add;
    // The unit total caps the growth only while the held bitmap is still within it; total - old
    // then gives the bits really added.
    if (unitTotal != 0 && old <= unitTotal && total > unitTotal)
        total = unitTotal;
    bitmap->resize(total);
    add = total - old;
    if (add == 0)
        return;
    // When the held bits end on a byte boundary, whole bytes are copied at once: for example, old
    // 16 and add 10 fill bytes 2 and 3.
    if (old % 8 == 0) {
        memcpy(bitmap->bits + old / 8, source.bits, (size_t)((add + 7) / 8));
        return;
    }
    // Otherwise each bit is set or cleared on its own, since source bit i lands at a bit offset
    // that is not a byte boundary.
    for (uint64_t i = 0; i < add; ++i) {
        if (source.testBit(i))
            bitmap->setRange(old + i, 1);
        else
            bitmap->clearRange(old + i, 1);
    }
}

void Sector2StreamOffset::stopAtOffset(uint64_t offset) const
{
    // The message carries the offset that broke the ascending order.
    char* text = formatAllocated(messageText(msgStreamCannotReadAt), (unsigned long long)offset);
    fatalError(text, kFatalCallTree, 1);
}

void Sector2StreamOffset::addZoneToIgnore(uint64_t offset, uint64_t length)
{
    size_t n = zones.getSize();
    if (n > 0) {
        T_ZoneToIgnore& last = zones[n - 1];
        uint64_t end = last.offset + last.length;
        // A zone that starts where the last one ends is merged into it, so the list keeps one
        // entry per contiguous header area.
        if (offset == end) {
            last.length += length;
            return;
        }
        // A new zone must start a whole number of sectors past the last one's end; an overlap or a
        // partial sector stops the program.
        if (end < offset && (offset - end) % sectorSize == 0) {
            T_ZoneToIgnore zone = { offset, length };
            zones.add(zone);
            return;
        }
    } else if (offset % sectorSize == 0) {
        T_ZoneToIgnore zone = { offset, length };
        zones.add(zone);
        return;
    }
    stopAtOffset(offset);
}

void Sector2StreamOffset::addMapping(uint64_t offset, uint64_t firstSector, uint64_t count)
{
    size_t n = mappings.getSize();
    if (n > 0) {
        T_SectorMapping& last = mappings[n - 1];
        uint64_t endOffset = last.offset + last.sectorCount * sectorSize;
        uint64_t endSector = last.firstSector + last.sectorCount;
        // A run that continues the last one in both data and sectors extends it instead of adding
        // an entry.
        if (offset == endOffset && firstSector == endSector) {
            last.sectorCount += count;
            return;
        }
        // Going back in either data or sectors is fatal; gaps are allowed.
        if (offset < endOffset || firstSector < endSector)
            stopAtOffset(offset);
    }
    T_SectorMapping mapping = { offset, firstSector, count };
    mappings.add(mapping);
}

// Set bits of the units below unit: those of unit's own byte one by one,
// then every whole byte before it through the nibble table.
uint64_t Sector2StreamOffset::setBitsBelow(uint64_t unit) const
{
    uint64_t count = 0;
    for (uint64_t bit = unit - unit % 8; bit < unit; ++bit)
        if (bitmap->testBit(bit))
            ++count;
    for (uint64_t byte = 0; byte < unit / 8; ++byte) {
        unsigned char value = bitmap->bits[byte];
        count += kSetBitsInNibble[value & 0x0F] + kSetBitsInNibble[value >> 4];
    }
    return count;
}

// The unit cursor walks the bitmap beside the sector: a sector at or above
// the leading ones is in the run while the cursor's bit is set, and the
// cursor moves to the next unit after sectorsPerUnit sectors.
bool Sector2StreamOffset::lookupLayout(uint64_t sector, uint64_t wanted, uint64_t* offset,
                                       uint64_t* count) const
{
    uint64_t unit = 0;
    uint64_t position = 0;
    if (sector < leadingSectors) {
        *offset = sector * sectorSize;
    } else {
        if (bitmap == nullptr || sectorsPerUnit == 0)
            return false;
        // Example: with 2 leading sectors, 4 sectors per unit and bits 1,0,1, sector 10 is unit 2,
        // position 0; one set bit lies below it, so the offset is (2 + 4 + 0) sectors.
        unit = (sector - leadingSectors) / sectorsPerUnit;
        position = (sector - leadingSectors) % sectorsPerUnit;
        if (!bitmap->testBit(unit))
            return false;
        *offset = (leadingSectors + setBitsBelow(unit) * sectorsPerUnit + position) * sectorSize;
    }
    uint64_t run = 0;
    // The run stops at the first sector in an unset unit, at the disk end, or at wanted; leading
    // sectors always count, and a run may pass from them straight into unit 0.
    for (uint64_t s = sector; run < wanted && s < totalSectors; ++s) {
        if (s >= leadingSectors) {
            if (bitmap == nullptr || sectorsPerUnit == 0 || !bitmap->testBit(unit))
                break;
            if (++position == sectorsPerUnit) {
                ++unit;
                position = 0;
            }
        }
        ++run;
    }
    *count = run;
    return run > 0;
}

uint64_t Sector2StreamOffset::lookup(uint64_t sector, uint32_t& count) const
{
    uint64_t wanted = count;
    count = 0;
    if (sector >= totalSectors || wanted == 0)
        return 0;

    uint64_t offset = 0;
    uint64_t run = 0;
    if (mappings.getSize() > 0) {
        for (size_t i = 0; i < mappings.getSize(); ++i) {
            const T_SectorMapping& m = mappings[i];
            // Mappings are ascending, so once one starts past the sector, no later one can hold
            // it.
            if (m.firstSector > sector)
                return 0;
            if (sector - m.firstSector < m.sectorCount) {
                offset = m.offset + (sector - m.firstSector) * sectorSize;
                run = m.firstSector + m.sectorCount - sector;
                if (run > wanted)
                    run = wanted;
                break;
            }
        }
        if (run == 0)
            return 0;
    } else if (!lookupLayout(sector, wanted, &offset, &run)) {
        return 0;
    }

    // Zones up to the offset push it on; the first one after it ends the
    // run before its start.
    uint64_t bytes = run * sectorSize;
    for (size_t i = 0; i < zones.getSize(); ++i) {
        const T_ZoneToIgnore& zone = zones[i];
        if (zone.offset <= offset) {
            offset += zone.length;
            continue;
        }
        // Example: with 512-byte sectors and zones at 0 (100 bytes) and 1124, sector 0 with 4
        // wanted starts at 100, and the second zone cuts the run to (1124 - 100) / 512 = 2
        // sectors.
        if (offset + bytes > zone.offset)
            run = (zone.offset - offset) / sectorSize;
        break;
    }
    count = (uint32_t)run;
    return offset;
}
