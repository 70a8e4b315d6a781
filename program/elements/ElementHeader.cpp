// ElementHeader.cpp -- the header of the element being saved or copied.
#include "program/elements/ElementHeader.h"

#include <cstring>

#include "foundation/FoundationMessages.h"
#include "foundation/UserInterface.h"
#include "imaging/supports/Flux_Bloc.h"
#include "program/base/ProgramMessages.h"

// The information window opens only for filesystem types that carry restore limits. The same
// searching flag closes it at the end, so each open has a matching close.
void buildElementHeader(Flux_Bloc* stream, EnTete::T_Header* header,
                        EnTete::T_RestoreLimits* record, bool finalise)
{
    memset(header, 0, sizeof(*header));
    memset(record, 0, sizeof(*record));
    UserInterface* ui = currentUserInterface;
    bool searching = typeHasRestoreLimits(stream->getFilesystemType());
    if (searching)
        ui->openInformation(messageText(msgUiTitleInformation),
                            messageText(msgPumpSearchingLastSector), false, nullptr);
    stream->fillHeader(header, record);
    // The record's CRC is set after fillHeader, so it covers the record as the stream left it.
    // lastFile is set before finalizeHeader, so the header it seals already carries that flag.
    setRecordCrc(record);
    if (finalise) {
        header->lastFile = 1;
        finalizeHeader(header);
    }
    if (searching)
        ui->closeInformation();
}
