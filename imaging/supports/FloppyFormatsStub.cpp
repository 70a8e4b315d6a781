// FloppyFormatsStub.cpp -- stand-in until the floppies land.
#include "imaging/supports/FloppyFormatsStub.h"

// Eight geometries whose products sectorsPerTrack × tracks × heads all differ (9 × 80 × 2 = 1440,
// 18 × 80 × 2 = 2880), so any sector count matches at most one row.
static const struct {
    uint32_t sectorsPerTrack, tracks, heads;
    uint8_t media;
} kRows[8] = {
    { 9, 40, 2, 0xFD }, { 15, 80, 2, 0xF9 }, { 9, 80, 2, 0xF9 }, { 18, 80, 2, 0xF0 },
    { 36, 80, 2, 0xF0 }, { 8, 40, 2, 0xFF }, { 9, 40, 1, 0xFC }, { 8, 40, 1, 0xFE },
};

int floppyFormatOfSize(uint64_t sectors)
{
    for (int row = 0; row < 8; ++row)
        if ((uint64_t)kRows[row].sectorsPerTrack * kRows[row].tracks * kRows[row].heads == sectors)
            return row;
    // No row's product equals sectors, for example 1000.
    return -1;
}

// Expects row 0-7, a value floppyFormatOfSize returned other than -1; kRows is read with no bounds
// check.
void floppyFormatGeometry(int row, uint32_t* sectorsPerTrack, uint32_t* heads, uint32_t* tracks,
                          uint8_t* mediaDescriptor)
{
    *sectorsPerTrack = kRows[row].sectorsPerTrack;
    *heads = kRows[row].heads;
    *tracks = kRows[row].tracks;
    *mediaDescriptor = kRows[row].media;
}
