// SimulatedElement.cpp -- building the simulated element of a backup.
#include "program/elements/SimulatedElement.h"

#include "foundation/RunStops.h"
#include "foundation/UserMessages.h"
#include "imaging/supports/ElementSimule.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/ResidentDriver.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ResidentDriverState.h"

Flux_Bloc* prepareSimulatedElement(Flux_Octet* backup, const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* record, bool residentDriver,
                                   Simul::T_ElementSimule** element)
{
    *element = nullptr;
    // The resident driver's sector size must match the header's bytesPerSector. A mismatch stops
    // the run before anything is built.
    if (residentDriver && header->diskDescription.bytesPerSector != residentDriverSectorSize())
        stopWithMessage(messageText(msgSimulSectorSize), 0);

    bool failed = false;
    // The constructor reports failure through failed, so the half-built object is deleted here
    // before stopping.
    Simul::T_ElementSimule* simulated =
        new Simul::T_ElementSimule(backup, *header, residentDriver, &failed);
    if (failed) {
        delete simulated;
        stopWithMessage(messageText(msgChoiceCannotTreat), 0);
    }
    Support_Bloc::T_FluxList streams =
        simulated->getSupport()->buildRestoreStreams(header, record, nullptr, nullptr);
    // The simulated support must yield exactly one restore stream. For any other count, every
    // stream and the element are deleted before the run stops.
    if (streams.getSize() != 1) {
        for (size_t i = 0; i < streams.getSize(); ++i)
            delete streams[i];
        delete simulated;
        stopWithMessage(messageText(msgChoiceCannotTreat), 0);
    }
    Flux_Bloc* stream = streams[0];
    // Warnings go to the progress display, and fatal errors stop the run. The filesystem option
    // stored in the header becomes the stream's flags.
    stream->setErrorCallback(showProgressWarning);
    stream->setFatalErrorCallback(stopWithMessage);
    stream->setFlags(header->filesystemOption);
    // *element is set only after every check has passed, so it stays null on each path that stops.
    if (residentDriver)
        stopResidentDriverSimulation();
    *element = simulated;
    return stream;
}
