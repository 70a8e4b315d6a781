// DisquetteSimulated.cpp -- a floppy simulated from a backup.
#include "imaging/supports/DisquetteSimulated.h"

#include "host/DiskLists.h"

// Matches the saved geometry against the rows before kOtherFloppyFormat and returns the first row
// whose four fields agree. The header stores the last cylinder and last head, so one is added to
// each to get counts: lastCylinder 79 and lastHead 1 compare as 80 tracks and 2 heads. Returns
// kOtherFloppyFormat when no row matches.
int DisquetteSimulated::savedFormatIndex(const EnTete::T_Header& header)
{
    const EnTete::T_DiskDescription& saved = header.diskDescription;
    for (int row = 0; row < kOtherFloppyFormat; ++row) {
        const T_FloppyFormat& format = floppyFormats[row];
        if (format.sectorsPerTrack == saved.sectorsPerTrack && format.tracks == saved.lastCylinder + 1
            && format.heads == saved.lastHead + 1 && format.sectorSize == saved.bytesPerSector)
            return row;
    }
    return kOtherFloppyFormat;
}

// The base gets the saved geometry as counts, with the same +1 on the last head and last cylinder,
// and the index that savedFormatIndex finds.
DisquetteSimulated::DisquetteSimulated(Simul::T_ElementSimule* element,
                                       const EnTete::T_Header& header)
    : SimulatedSupport<Disquette>(element, floppyCount(), header.diskDescription.bytesPerSector,
                                  (uint32_t)header.diskDescription.sectorsPerTrack,
                                  (uint32_t)(header.diskDescription.lastHead + 1),
                                  (uint32_t)(header.diskDescription.lastCylinder + 1),
                                  savedFormatIndex(header))
{
}
