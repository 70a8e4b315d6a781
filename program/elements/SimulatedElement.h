// SimulatedElement.h -- the element a backup holds, presented as a support
// of its own, for the extraction of a part of a backup, its exploration
// and its simulation.
#ifndef TARVELKIT_PROGRAM_ELEMENTS_SIMULATED_ELEMENT_H
#define TARVELKIT_PROGRAM_ELEMENTS_SIMULATED_ELEMENT_H

#include "imaging/backup/EnTete.h"

class Flux_Bloc;
class Flux_Octet;

namespace Simul {
class T_ElementSimule;
}

// The one restore stream of the simulated support of the backup read by
// backup, described by header and record; the element comes back in
// *element (both owned by the caller, the stream to be deleted first).
// residentDriver asks for the resident driver's element. Stops the run
// when the element cannot be simulated.
Flux_Bloc* prepareSimulatedElement(Flux_Octet* backup, const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* record, bool residentDriver,
                                   Simul::T_ElementSimule** element);

#endif
