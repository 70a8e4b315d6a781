// BitMap.cpp -- the used-block bitmap: fills, counts and run searches that
// step over whole bytes wherever eight bits lie inside the range.
#include "foundation/BitMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"

namespace {

// Number of zero bits in each 4-bit value.
const unsigned char kClearBitsInNibble[16] = {
    4, 3, 3, 2, 3, 2, 2, 1, 3, 2, 2, 1, 2, 1, 1, 0
};

// Bytes that hold count bits. A count whose bytes do not fit in memory is
// asked for as the largest block, which the checked allocation refuses.
size_t byteCount(uint64_t count)
{
    // Rounds up to whole bytes: 17 bits need 17 / 8 = 2 bytes plus 1 for the remainder, so 3.
    uint64_t bytes = count / 8 + (count % 8 != 0 ? 1 : 0);
    return bytes > SIZE_MAX ? SIZE_MAX : (size_t)bytes;
}

uint64_t minimum(uint64_t a, uint64_t b)
{
    return a < b ? a : b;
}

}  // namespace

// The fields are reset first so that resize starts from a null block and does not take an early
// return on a stale count; the new bytes are not cleared.
void BitMap::init(uint64_t count, uint64_t units)
{
    bitCount = 0;
    bits = nullptr;
    unitsPerBit = units;
    resize(count);
}

void BitMap::resize(uint64_t count)
{
    if (count == bitCount)
        return;
    if (count == 0) {
        free(bits);
        bits = nullptr;
    } else {
        // Bytes that already exist keep their bits and added ones are left as they are;
        // reallocMemory never returns null.
        bits = static_cast<unsigned char*>(reallocMemory(bits, byteCount(count)));
    }
    bitCount = count;
}

void BitMap::copy(BitMap* destination, const BitMap& source)
{
    destination->bitCount = source.bitCount;
    destination->unitsPerBit = source.unitsPerBit;
    destination->bits = nullptr;
    // A source with no bytes leaves the destination with a null block, keeping the rule that bits
    // is null while bitCount is 0.
    if (source.bits != nullptr && source.bitCount != 0) {
        size_t bytes = byteCount(source.bitCount);
        destination->bits = static_cast<unsigned char*>(allocMemory(bytes));
        memcpy(destination->bits, source.bits, bytes);
    }
}

void BitMap::release()
{
    free(bits);
    bits = nullptr;
}

bool BitMap::testBit(uint64_t bit) const
{
    // A bit at or past bitCount reads as clear without touching the bytes.
    return bit < bitCount && (bits[bit / 8] & (1u << (bit % 8))) != 0;
}

void BitMap::setRange(uint64_t first, uint64_t count)
{
    fillRange(first, count, true);
}

void BitMap::clearRange(uint64_t first, uint64_t count)
{
    fillRange(first, count, false);
}

// Works in three steps: single bits up to a byte boundary, then whole bytes with memset, then the
// remaining single bits. With first 3 and count 20, end is 23: bits 3..7 are set one by one, byte
// 1 (bits 8..15) by memset, and bits 16..22 one by one.
void BitMap::fillRange(uint64_t first, uint64_t count, bool value)
{
    if (first >= bitCount)
        return;
    // The count is cut to the bits left after first, so end never passes bitCount.
    uint64_t end = first + minimum(count, bitCount - first);
    uint64_t bit = first;
    for (; bit < end && bit % 8 != 0; ++bit) {
        if (value)
            bits[bit / 8] |= (unsigned char)(1u << (bit % 8));
        else
            bits[bit / 8] &= (unsigned char)~(1u << (bit % 8));
    }
    if (end - bit >= 8) {
        uint64_t bytes = (end - bit) / 8;
        memset(bits + bit / 8, value ? 0xFF : 0x00, (size_t)bytes);
        bit += bytes * 8;
    }
    for (; bit < end; ++bit) {
        if (value)
            bits[bit / 8] |= (unsigned char)(1u << (bit % 8));
        else
            bits[bit / 8] &= (unsigned char)~(1u << (bit % 8));
    }
}

uint64_t BitMap::countClearBitsInRange(uint64_t from, uint64_t to) const
{
    uint64_t end = minimum(to, bitCount);
    if (from >= end)
        return 0;
    uint64_t clear = 0;
    uint64_t bit = from;
    for (; bit < end && bit % 8 != 0; ++bit)
        if (!testBit(bit))
            ++clear;
    // Each whole byte is split into its low and high four bits, and each half's clear count is
    // looked up in the table.
    for (; end - bit >= 8; bit += 8) {
        unsigned char byte = bits[bit / 8];
        clear += kClearBitsInNibble[byte & 0x0F] + kClearBitsInNibble[byte >> 4];
    }
    for (; bit < end; ++bit)
        if (!testBit(bit))
            ++clear;
    return clear;
}

uint64_t BitMap::countClearBits() const
{
    return countClearBitsInRange(0, bitCount);
}

// The forward search of a value below end. The first loop looks for a bit
// of the value, stepping over whole bytes of the other value; the second
// counts the run, over whole bytes of the value while the maximum allows
// eight more.
bool BitMap::findRun(bool want, uint64_t& position, uint64_t& length, uint64_t end,
                     uint64_t maximumLength) const
{
    // other is a byte with no bit of the wanted value, and same is a byte made only of it.
    const unsigned char other = want ? 0x00 : 0xFF;
    const unsigned char same = want ? 0xFF : 0x00;
    uint64_t bit = position;
    while (bit < end) {
        // A byte is skipped whole only from its first bit and only when all eight bits lie below
        // end, so bits at or past end are never counted.
        if (bit % 8 == 0 && end - bit >= 8 && bits[bit / 8] == other) {
            bit += 8;
            continue;
        }
        if (testBit(bit) == want)
            break;
        ++bit;
    }
    if (bit >= end) {
        position = end;
        return false;
    }
    position = bit;
    // length grows from the value the caller passed; every public caller sets it to 0 first.
    while (bit < end && length < maximumLength) {
        // A whole byte is taken only if it keeps length within the maximum. With a maximum of 10
        // from an aligned full byte, 8 bits come at once and the last 2 one by one.
        if (bit % 8 == 0 && end - bit >= 8 && length + 8 <= maximumLength &&
            bits[bit / 8] == same) {
            bit += 8;
            length += 8;
            continue;
        }
        if (testBit(bit) != want)
            break;
        ++bit;
        ++length;
    }
    return true;
}

bool BitMap::findClearRunBelow(uint64_t& position, uint64_t& length, uint64_t limit,
                               uint64_t maximumLength) const
{
    length = 0;
    uint64_t end = minimum(limit, bitCount);
    if (position >= end) {
        position = end;
        return false;
    }
    return findRun(false, position, length, end, maximumLength);
}

bool BitMap::findClearRun(uint64_t& position, uint64_t& length, uint64_t maximumLength) const
{
    return findClearRunBelow(position, length, bitCount, maximumLength);
}

bool BitMap::findSetRun(uint64_t& position, uint64_t& length, uint64_t maximumLength) const
{
    length = 0;
    if (position >= bitCount)
        return false;
    return findRun(true, position, length, bitCount, maximumLength);
}

// Downwards: whole bytes of the other value are stepped over when the
// search stands at the top bit of a byte above the first one.
bool BitMap::findRunBackwards(bool want, uint64_t& position, uint64_t& length,
                              uint64_t maximumLength) const
{
    length = 0;
    if (position >= bitCount)
        return false;
    const unsigned char other = want ? 0x00 : 0xFF;
    const unsigned char same = want ? 0xFF : 0x00;
    uint64_t bit = position;
    for (;;) {
        // bit > 7 keeps the step inside the map, so byte 0 is always tested bit by bit.
        if (bit % 8 == 7 && bit > 7 && bits[bit / 8] == other) {
            bit -= 8;
            continue;
        }
        if (testBit(bit) == want)
            break;
        // Bit 0 was tested without a match, so nothing of the value lies at or below the start.
        if (bit == 0) {
            position = 0;
            return false;
        }
        --bit;
    }
    position = bit;
    // bit counts down past 0 as one above it: next is the next bit to test.
    uint64_t next = bit + 1;
    // The run reaches down from position. If bits 16..20 are set and 15 is clear, starting at 20
    // gives length 5 and stops at bit 15.
    while (next > 0 && length < maximumLength) {
        uint64_t at = next - 1;
        if (at % 8 == 7 && length + 8 <= maximumLength && bits[at / 8] == same) {
            next -= 8;
            length += 8;
            continue;
        }
        if (testBit(at) != want)
            break;
        --next;
        ++length;
    }
    return true;
}

bool BitMap::findSetRunBackwards(uint64_t& position, uint64_t& length,
                                 uint64_t maximumLength) const
{
    return findRunBackwards(true, position, length, maximumLength);
}

bool BitMap::findClearRunOfLength(uint64_t minimumLength, uint64_t& position,
                                  uint64_t& length) const
{
    // With bitCount as the maximum, no run is cut short. Adding length to position steps past a
    // run that is too short, onto the bit that ended it; if nothing is found, findClearRun has
    // left position at bitCount.
    while (findClearRun(position, length, bitCount)) {
        if (length >= minimumLength)
            return true;
        position += length;
    }
    length = 0;
    return false;
}

bool BitMap::findLongestClearRunBelow(uint64_t& position, uint64_t limit,
                                      uint64_t& length) const
{
    length = 0;
    uint64_t end = minimum(limit, bitCount);
    if (position >= end) {
        position = end;
        return false;
    }
    bool found = false;
    uint64_t bestPosition = end;
    uint64_t cursor = position;
    uint64_t run = 0;
    // Each run is read in full because the maximum is everything left below end. The strict
    // comparison keeps the lowest run on a tie, and position ends at end when no run is found.
    while (cursor < end && findClearRunBelow(cursor, run, end, end - cursor)) {
        if (!found || run > length) {
            found = true;
            bestPosition = cursor;
            length = run;
        }
        cursor += run;
    }
    position = bestPosition;
    return found;
}

bool BitMap::findLongestClearRun(uint64_t& position, uint64_t& length) const
{
    return findLongestClearRunBelow(position, bitCount, length);
}

uint32_t BitMap::nextUsedSectors(uint64_t& position, uint32_t maximumCount, uint64_t base,
                                 uint64_t end) const
{
    if (unitsPerBit == 0) {
        // A map that stands for no sectors holds none.
        position = end;
        return 0;
    }
    // Splits the sector into its bit and its place inside that bit's sectors.
    uint64_t bit = (position - base) / unitsPerBit;
    uint64_t offset = (position - base) % unitsPerBit;
    uint64_t found = bit;
    uint64_t run = 0;
    // The number of bits needed to cover offset plus maximumCount sectors, rounded up. For base
    // 100, 8 sectors per bit, position 117 and maximumCount 20, bit is 2, offset is 1 and units is
    // (1 + 20 + 7) / 8 = 3.
    uint64_t units = (offset + maximumCount + unitsPerBit - 1) / unitsPerBit;
    if (!findSetRun(found, run, units))
        found = bitCount;
    if (found < bit) {
        // The position was already past the map: nothing used is left.
        position = end;
        return 0;
    }
    position += (found - bit) * unitsPerBit;
    if (position >= end) {
        position = end;
        return 0;
    }
    // Continuing that example with bit 2 set for 3 bits: available is 24 and the count is min(20,
    // 24 - 1) = 20, then cut at end.
    uint64_t available = run * unitsPerBit;
    // A run that ends inside the offset leaves no used sector from position on.
    if (available <= offset)
        return 0;
    uint64_t count = minimum(maximumCount, available - offset);
    return (uint32_t)minimum(count, end - position);
}
