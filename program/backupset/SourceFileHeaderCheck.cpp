// SourceFileHeaderCheck.cpp -- header check of a file of a set being read.
#include "program/backupset/SourceFileHeaderCheck.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FormatAllocated.h"
#include "foundation/Options.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/backup/Fichier.h"
#include "imaging/backup/SavedElementCheck.h"
#include "imaging/io/IO_File.h"
#include "imaging/backup/OptionsFluxOctet.h"
#include "program/base/ProgramMessages.h"

static bool noCrcSet()
{
    OptionsFluxOctet* options = optionsAs<OptionsFluxOctet>();
    return options != nullptr && options->getNoCrc();
}

int sourceFileHeaderCode(Fichier* set, const EnTete::T_Header* previous,
                         EnTete::T_Header* header, EnTete::T_RestoreLimits* record)
{
    IO_File* file = set->getCurrentFile();
    if (file == nullptr || !set->readHeader(header, record))
        return EnTete::kHeaderAccessError;
    bool recordPresent = false;
    int code = checkHeader(file->getSize(), previous, *header, &recordPresent);
    // A later file must equal the first in these fields, so the first
    // file's judgement covers the set. It runs even on a bad CRC, which
    // "-nocrc" may let through, and before any of these fields is used.
    if (previous == nullptr && (code == EnTete::kHeaderOk || code == EnTete::kHeaderBadCrc)) {
        int fields = checkSavedElement(*header, recordPresent ? record : nullptr);
        if (fields != EnTete::kHeaderOk)
            return fields;
    }
    if (code == EnTete::kHeaderOk && previous == nullptr && recordPresent)
        code = checkRecordCrc(record);
    return code;
}

bool checkSourceFileHeader(Fichier* set, const EnTete::T_Header* previous, bool beep,
                           EnTete::T_Header* header, EnTete::T_RestoreLimits* record)
{
    int code = sourceFileHeaderCode(set, previous, header, record);
    if (code == EnTete::kHeaderOk)
        return true;
    const char* name = set->getCurrentName();
    // A later file too short for a header is one a save never finished:
    // the set lacks its end rather than holding a damaged file.
    IO_File* file = set->getCurrentFile();
    bool incomplete = previous != nullptr && code == EnTete::kHeaderAccessError && file != nullptr
                      && file->getSize() < EnTete::kHeaderBytes;
    char* text = incomplete
                     ? formatAllocated(messageText(msgCheckSetIncomplete), name != nullptr ? name : "")
                     : formatAllocated(messageText(msgCheckFileIncorrect), name != nullptr ? name : "",
                                       headerErrorText(code));
    bool accepted = false;
    if (code == EnTete::kHeaderBadCrc && noCrcSet()) {
        char* question = formatAllocated("%s%s", text, messageText(msgCheckNoCrcQuestion));
        UserInterface* ui = currentUserInterface;
        if (beep)
            ui->beep();
        accepted = ui->askQuestion(messageText(msgErrorTitle), question, nullptr, false);
        free(question);
    } else {
        showErrorMessage(text, beep);
    }
    free(text);
    return accepted;
}
