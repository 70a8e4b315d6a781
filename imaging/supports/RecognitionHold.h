// RecognitionHold.h -- the sectors by which systems recognise an element,
// kept off the medium while a restore or copy writes the element.
#ifndef TARVELKIT_IMAGING_SUPPORTS_RECOGNITION_HOLD_H
#define TARVELKIT_IMAGING_SUPPORTS_RECOGNITION_HOLD_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"

// A small set of sectors, each with the bytes it must end with. Until the
// hold is engaged it only lists sectors; once engaged, the medium holds
// zeros there and the bytes here are what the element will get: first the
// medium's own content, then whatever the pass writes to them.
//
// A held sector is a primary one (sector 0, the first superblock: what
// systems read first) or a copy (a backup superblock or boot sector, read
// by repair tools). Copies reach the medium before primaries.
class RecognitionHold
{
public:
    explicit RecognitionHold(uint16_t sectorSize);
    RecognitionHold(const RecognitionHold&) = delete;
    RecognitionHold& operator=(const RecognitionHold&) = delete;
    ~RecognitionHold();

    // False when sector is already held; a copy held again as a primary
    // becomes one, so that it is written with the last.
    bool add(uint64_t sector, bool copy);
    size_t getCount() const { return sectors.getSize(); }
    uint64_t getSector(size_t index) const { return sectors[index]; }
    bool isCopy(size_t index) const { return copies[index]; }
    // The sector's bytes (sector size of them), owned by the hold.
    unsigned char* bytesAt(size_t index) { return bytes[index]; }
    // The index of the lowest held sector in [first, end), or getCount().
    size_t firstHeldIn(uint64_t first, uint64_t end) const;

    bool isEngaged() const { return engaged; }
    void setEngaged() { engaged = true; }

private:
    BasicArray<uint64_t, uint64_t const> sectors;
    BasicArray<unsigned char*, unsigned char* const> bytes;   // each owned
    BasicArray<bool, bool const> copies;
    uint16_t sectorSize;
    bool engaged;
};

#endif
