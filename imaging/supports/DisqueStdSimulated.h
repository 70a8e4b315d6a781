// DisqueStdSimulated.h -- a standard (cylinder-head-sector) disk simulated
// from a backup.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISQUE_STD_SIMULATED_H
#define TARVELKIT_IMAGING_SUPPORTS_DISQUE_STD_SIMULATED_H

#include "imaging/supports/Disque_Standard.h"
#include "imaging/supports/SimulatedSupport.h"

// Numbered after the host disks, with the saved description and extra
// cylinders.
class DisqueStdSimulated : public SimulatedSupport<Disque_Standard>
{
public:
    DisqueStdSimulated(Simul::T_ElementSimule* element, const EnTete::T_Header& header);
};

#endif
