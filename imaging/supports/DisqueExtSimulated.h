// DisqueExtSimulated.h -- a disk addressed by sector number, simulated
// from a backup.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISQUE_EXT_SIMULATED_H
#define TARVELKIT_IMAGING_SUPPORTS_DISQUE_EXT_SIMULATED_H

#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/SimulatedSupport.h"

// Numbered after the host disks, without a descriptor, with the saved
// description.
class DisqueExtSimulated : public SimulatedSupport<Disque_Etendu>
{
public:
    DisqueExtSimulated(Simul::T_ElementSimule* element, const EnTete::T_Header& header);

    // The disk's candidates (its own geometry and the one its partitions
    // agree on): there is no device to ask.
    T_GeometryList listGeometries() override;
};

#endif
