// BitMap.h -- bit array of used and free allocation units (clusters,
// blocks), and the sector runs that a save stream takes from it.
#ifndef TARVELKIT_FOUNDATION_BIT_MAP_H
#define TARVELKIT_FOUNDATION_BIT_MAP_H

#include <cstdint>

// A plain record owned by whoever creates it. Bit n is bit n mod 8 of byte
// n / 8, least significant first: the order of ext2 block bitmaps and of
// the NTFS $Bitmap, so those load straight into bits. Set means used.
//
// The bytes are never cleared for the caller: fill or clear the map before
// reading it. Bits of the last byte past bitCount are never looked at.
// Positions and counts past the end are cut at bitCount and never fail.
struct BitMap
{
    uint64_t bitCount = 0;
    uint64_t unitsPerBit = 0;        // sectors per bit, for nextUsedSectors
    unsigned char* bits = nullptr;   // owned; null while bitCount is 0

    // For a record whose fields hold nothing yet.
    void init(uint64_t count, uint64_t units);
    // Existing bytes are kept, new ones are not cleared; 0 frees the bytes.
    void resize(uint64_t count);
    // destination's own bytes are not freed: pass a fresh or released
    // record.
    static void copy(BitMap* destination, const BitMap& source);
    // Frees the bytes; the record itself belongs to its owner.
    void release();

    bool testBit(uint64_t bit) const;
    void setRange(uint64_t first, uint64_t count);
    void clearRange(uint64_t first, uint64_t count);
    // Clear bits in [from, min(to, bitCount)).
    uint64_t countClearBitsInRange(uint64_t from, uint64_t to) const;
    uint64_t countClearBits() const;

    // The run searches: position in and out, length out; true when a run
    // was found. A forward search that finds nothing leaves the position at
    // the end it searched to.
    //
    // First clear bit at or after position below min(limit, bitCount), and
    // the clear run from it, at most maximumLength long and not past that
    // end.
    bool findClearRunBelow(uint64_t& position, uint64_t& length, uint64_t limit,
                           uint64_t maximumLength) const;
    bool findClearRun(uint64_t& position, uint64_t& length, uint64_t maximumLength) const;
    bool findSetRun(uint64_t& position, uint64_t& length, uint64_t maximumLength) const;
    bool findSetRunBackwards(uint64_t& position, uint64_t& length,
                             uint64_t maximumLength) const;
    // First clear run from position that is at least minimumLength long.
    bool findClearRunOfLength(uint64_t minimumLength, uint64_t& position,
                              uint64_t& length) const;
    // Longest clear run starting in [position, min(limit, bitCount)); on a
    // tie the lowest one.
    bool findLongestClearRunBelow(uint64_t& position, uint64_t limit, uint64_t& length) const;
    bool findLongestClearRun(uint64_t& position, uint64_t& length) const;

    // Bit 0 stands for the unitsPerBit sectors from base on. Moves position
    // (a sector) to the next used sector and returns how many used sectors
    // follow it in one piece, at most maximumCount and never past end; 0
    // with position at end when none is left.
    uint32_t nextUsedSectors(uint64_t& position, uint32_t maximumCount, uint64_t base,
                             uint64_t end) const;

private:
    // The two searches share one loop each; want is the value sought.
    bool findRun(bool want, uint64_t& position, uint64_t& length, uint64_t end,
                 uint64_t maximumLength) const;
    bool findRunBackwards(bool want, uint64_t& position, uint64_t& length,
                          uint64_t maximumLength) const;
    void fillRange(uint64_t first, uint64_t count, bool value);
};

#endif
