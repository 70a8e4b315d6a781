// RecognitionHold.cpp -- the held sectors and their bytes.
#include "imaging/supports/RecognitionHold.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"

// Starts disengaged and empty; sectorSize fixes the length of each held sector's buffer.
RecognitionHold::RecognitionHold(uint16_t sectorSize) : sectorSize(sectorSize), engaged(false)
{
}

RecognitionHold::~RecognitionHold()
{
    // Each buffer is owned by the hold and freed here; sectors and copies hold plain values.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        free(bytes[i]);
}

// Index i of each of the three arrays describes one sector. On a repeat, copy false turns a copy
// into a primary, but copy true never turns a primary into a copy.
bool RecognitionHold::add(uint64_t sector, bool copy)
{
    for (size_t i = 0; i < sectors.getSize(); ++i) {
        if (sectors[i] == sector) {
            if (!copy)
                copies[i] = false;
            return false;
        }
    }
    unsigned char* data = static_cast<unsigned char*>(allocMemory(sectorSize));
    memset(data, 0, sectorSize);
    sectors.add(sector);
    bytes.add(data);
    copies.add(copy);
    return true;
}

size_t RecognitionHold::firstHeldIn(uint64_t first, uint64_t end) const
{
    // getCount() is the not-found answer: with 7, 3 and 12 held, [2, 10) returns the index of 3.
    size_t found = sectors.getSize();
    for (size_t i = 0; i < sectors.getSize(); ++i) {
        uint64_t s = sectors[i];
        if (s >= first && s < end && (found == sectors.getSize() || s < sectors[found]))
            found = i;
    }
    return found;
}
