// BackupFilesExist.cpp -- passes over the files a run does not use itself.
#include "program/BackupFilesExist.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FoundationMessages.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "imaging/backup/EnTete.h"
#include "imaging/backup/Support_Octet.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Octet.h"
#include "program/AutomaticFileName.h"
#include "program/BackupSetState.h"
#include "program/FileAccess.h"
#include "program/OptionsFull.h"
#include "program/ProgramMessages.h"

namespace {

OptionsFull* fullOptions()
{
    return optionsAs<OptionsFull>();
}

// The name of file number after last: the file= name of that number, else
// the automatic name. Owned, or null.
char* nextSetName(OptionsFull* options, uint32_t number, const char* last)
{
    // A name from the options wins; only when there is none, the source names are automatic and a
    // previous name exists is the automatic name made.
    char* name = options != nullptr ? options->getFileName((int)number) : nullptr;
    if (name != nullptr || !backupSetState.sourceAutomatic || last == nullptr)
        return name;
    // automaticFileName rewrites the name through &name, so it works on a copy and last stays
    // owned by the caller; on failure the copy is freed and null returned.
    name = duplicateString(last);
    if (!automaticFileName(number, false, &name)) {
        free(name);
        return nullptr;
    }
    return name;
}

// Opens name and checks its header against expected. Returns the owned
// reason of a failure, or null; *code is the header check's code.
char* checkOneFile(const char* name, const EnTete::T_Header& expected, EnTete::T_Header* header,
                   int* code)
{
    *code = EnTete::kHeaderOk;
    IO_File* file = IO_Wrapper::openFile(name, kOpenRead, nullptr, nullptr);
    // On an open failure the wrapper's error text is returned while *code stays kHeaderOk, and
    // header is not filled.
    if (file == nullptr)
        return duplicateString(IO_Wrapper::getErrorText());
    char* reason = nullptr;
    bool removable = false;
    // A removable medium is refused before anything is read from it.
    if (IO_Wrapper::isRemovableMedium(name, &removable) && removable) {
        reason = duplicateString(messageText(msgExistRemovableMedium));
    } else if (file->read(header, EnTete::kHeaderBytes) != EnTete::kHeaderBytes) {
        reason = duplicateString(headerErrorText(EnTete::kHeaderAccessError));
    } else {
        bool record = false;
        *code = checkHeader(file->getSize(), &expected, *header, &record);
        if (*code != EnTete::kHeaderOk)
            reason = duplicateString(headerErrorText(*code));
    }
    // Reached on every path once the file is open, so each checked file is closed.
    IO_Wrapper::closeFile(&file);
    return reason;
}

}  // namespace

// The header each later file must continue: the previous one advanced
// past its own data, as the set itself advances it.
void checkBackupFilesExist(Flux_Octet* stream)
{
    UserInterface* ui = currentUserInterface;
    OptionsFull* options = fullOptions();
    ui->openInformation(messageText(msgUiTitleInformation), messageText(msgExistCheckingFiles),
                        false, nullptr);
    // The walk starts from the header of the stream's current file and goes on until a header
    // marks itself as the last file.
    EnTete::T_Header previous = stream->getSupport()->getHeader();
    uint32_t number = backupSetState.lastSourceNumber;
    // An owned copy, replaced by each new name, so automatic names derive from the previous file's
    // name.
    char* last = duplicateString(backupSetState.lastSourceName);
    while (previous.lastFile == 0) {
        ++number;
        char* name = nextSetName(options, number, last);
        if (name == nullptr) {
            ui->closeInformation();
            stopWithMessage(messageText(msgExistNamesMissing), 0);
        }
        IO_Wrapper::makeAbsolutePath(&name);
        EnTete::T_Header expected = previous;
        // Each file must continue the previous one: with dataOffset 1000 and dataSize 500, the
        // next must start at 1500, and its previousDataCrc must equal the previous file's dataCrc.
        expected.dataOffset = previous.dataOffset + previous.dataSize;
        expected.previousDataCrc = previous.dataCrc;
        EnTete::T_Header header;
        int code = EnTete::kHeaderOk;
        char* reason = checkOneFile(name, expected, &header, &code);
        if (reason != nullptr) {
            char* text = formatErrorMessage(messageText(msgExistCheckFails), reason, name, true,
                                            messageWidth());
            free(reason);
            ui->closeInformation();
            // Only a CRC mismatch with the no-CRC option set lets the user choose to go on; every
            // other failure stops with the message. The information box is closed first.
            if (code != EnTete::kHeaderBadCrc || options == nullptr || !options->getNoCrc())
                stopWithMessage(text, 0);
            ui->beep();
            bool goOn = ui->askQuestion(messageText(msgErrorTitle), text, nullptr, false);
            free(text);
            if (!goOn)
                stopWithStatus(1);
            // Reopened because it was closed before the question.
            ui->openInformation(messageText(msgUiTitleInformation),
                                messageText(msgExistCheckingFiles), false, nullptr);
        }
        free(last);
        last = name;
        // The chain continues from the header the file holds, even after an accepted CRC mismatch.
        previous = header;
    }
    free(last);
    ui->closeInformation();
}

void emptyRemainingBackupFiles()
{
    OptionsFull* options = fullOptions();
    // Only with the empty-files option: files numbered after the last destination written are
    // truncated, first by the names the options give, then by automatic names.
    if (options == nullptr || !options->getEmptyFiles())
        return;
    uint32_t last = backupSetState.lastDestinationNumber;
    // Runs until a number has no name; a file that does not exist or cannot be emptied ends the
    // whole function, so the automatic pass is skipped too.
    for (uint32_t number = last + 1;; ++number) {
        char* name = options->getFileName((int)number);
        if (name == nullptr)
            break;
        bool emptied = false;
        if (IO_Wrapper::checkAccess(name, kAccessExists)) {
            IO_File* file = IO_Wrapper::openFile(name, kOpenEmpty, nullptr, nullptr);
            if (file != nullptr)
                emptied = IO_Wrapper::closeFile(&file);
        }
        free(name);
        if (!emptied)
            return;
    }
    int count = 0;
    // The automatic pass needs automatic destination names, a file count and a known last name.
    if (!backupSetState.destinationAutomatic || !options->getFileCount(&count) ||
        backupSetState.lastDestinationName == nullptr)
        return;
    // Restarts at last + 1 and stops before count: with last 2 and count 5, files 3 and 4 are
    // emptied.
    for (uint32_t number = last + 1; number < (uint32_t)count; ++number) {
        char* name = duplicateString(backupSetState.lastDestinationName);
        bool emptied = false;
        if (automaticFileName(number, false, &name) && IO_Wrapper::checkAccess(name, kAccessExists)) {
            IO_File* file = IO_Wrapper::openFile(name, kOpenEmpty, nullptr, nullptr);
            if (file != nullptr)
                emptied = IO_Wrapper::closeFile(&file);
        }
        free(name);
        if (!emptied)
            return;
    }
}
