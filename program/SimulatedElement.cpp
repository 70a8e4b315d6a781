// SimulatedElement.cpp -- building the simulated element of a backup.
#include "program/SimulatedElement.h"

#include "foundation/RunStops.h"
#include "program/ProgramMessages.h"
#include "program/ResidentDriverState.h"

Flux_Bloc* prepareSimulatedElement(Flux_Octet* backup, const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* record, bool residentDriver)
{
    if (residentDriver && header->diskDescription.bytesPerSector != residentDriverSectorSize())
        stopWithMessage(messageText(msgSimulSectorSize), 0);
    // The simulated supports of the imaging core are not part of this
    // build yet: no element can be simulated.
    (void)backup;
    (void)record;
    stopWithMessage(messageText(msgChoiceCannotTreat), 0);
}
