// DisquetteSimulated.h -- a floppy simulated from a backup.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISQUETTE_SIMULATED_H
#define TARVELKIT_IMAGING_SUPPORTS_DISQUETTE_SIMULATED_H

#include "imaging/supports/Disquette.h"
#include "imaging/supports/SimulatedSupport.h"

// Numbered after the host floppies, with the saved geometry and the
// standard format it matches (else the format outside the table).
class DisquetteSimulated : public SimulatedSupport<Disquette>
{
public:
    DisquetteSimulated(Simul::T_ElementSimule* element, const EnTete::T_Header& header);

    // The first standard format (0-7) of the saved geometry, else 8.
    static int savedFormatIndex(const EnTete::T_Header& header);
};

#endif
