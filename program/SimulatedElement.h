// SimulatedElement.h -- the element a backup holds, presented as a support
// of its own, for the extraction of a part of a backup, its exploration
// and its simulation.
#ifndef TARVELKIT_PROGRAM_SIMULATED_ELEMENT_H
#define TARVELKIT_PROGRAM_SIMULATED_ELEMENT_H

#include "imaging/backup/EnTete.h"

class Flux_Bloc;
class Flux_Octet;

// The restore stream of the simulated support of the backup read by
// backup, described by header and record; residentDriver asks for the
// resident driver's element. Stops the run when the element cannot be
// simulated.
Flux_Bloc* prepareSimulatedElement(Flux_Octet* backup, const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* record, bool residentDriver);

#endif
