// BackupFilesExist.cpp -- passes over the files a run does not use itself.
#include "program/backupset/BackupFilesExist.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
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
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Flux_Bloc.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/backupset/BackupSetState.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"

namespace {

OptionsFull* fullOptions()
{
    return optionsAs<OptionsFull>();
}

// The name of file number after last: the file= name of that number, else
// the automatic name. Owned, or null.
char* nextSetName(OptionsFull* options, uint32_t number, const char* last)
{
    char* name = options != nullptr ? options->getFileName((int)number) : nullptr;
    if (name != nullptr || !backupSetState.sourceAutomatic || last == nullptr)
        return name;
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
    if (file == nullptr)
        return duplicateString(IO_Wrapper::getErrorText());
    char* reason = nullptr;
    bool removable = false;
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
    IO_Wrapper::closeFile(&file);
    return reason;
}

// checkOneFile for the file after previous: its header must continue
// previous advanced past its own data.
char* checkFollowingFile(const char* name, const EnTete::T_Header& previous,
                         EnTete::T_Header* header, int* code)
{
    EnTete::T_Header expected = previous;
    expected.dataOffset = previous.dataOffset + previous.dataSize;
    expected.previousDataCrc = previous.dataCrc;
    return checkOneFile(name, expected, header, code);
}

// The data bytes the element of header needs, when its size alone decides
// them: the sector streams of all sectors, and the disk's first sectors and
// tables (a table stores each sector with its 8-byte number). The
// filesystem streams save only the sectors in use: false for them, and for
// any type whose length the header does not give.
bool neededDataLength(const EnTete::T_Header& header, uint64_t* bytes)
{
    if (header.supportType > EnTete::kLastSupport)
        return false;
    const bool disk = header.supportType == EnTete::kSupportDisk ||
                      header.supportType == EnTete::kSupportDiskRawFile;
    uint64_t unit = header.diskDescription.bytesPerSector;
    switch (header.filesystemType) {
    case EnTete::kTypeWhole:
        break;
    case EnTete::kTypeMbr:
    case EnTete::kTypeFirstSectors:
        if (!disk)
            return false;
        break;
    case EnTete::kTypeMbrTable:
    case EnTete::kTypeGptTable:
        if (!disk)
            return false;
        unit += 8;
        break;
    default:
        return false;
    }
    const uint64_t count = savedSectorCount(header);
    const uint64_t blockHeader =
        (header.filesystemOption & Flux_Bloc::kFlagBlockHeader) != 0 ? Flux_Bloc::kBlockHeaderBytes : 0;
    // A crafted count whose product wraps must not meet the data by chance.
    if (unit != 0 && count > (UINT64_MAX - blockHeader) / unit)
        *bytes = UINT64_MAX;
    else
        *bytes = count * unit + blockHeader;
    return true;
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
    EnTete::T_Header previous = stream->getSupport()->getHeader();
    uint32_t number = backupSetState.lastSourceNumber;
    char* last = duplicateString(backupSetState.lastSourceName);
    while (previous.lastFile == 0) {
        ++number;
        char* name = nextSetName(options, number, last);
        if (name == nullptr) {
            ui->closeInformation();
            stopWithMessage(messageText(msgExistNamesMissing), 0);
        }
        IO_Wrapper::makeAbsolutePath(&name);
        EnTete::T_Header header;
        int code = EnTete::kHeaderOk;
        char* reason = checkFollowingFile(name, previous, &header, &code);
        if (reason != nullptr) {
            char* text = formatErrorMessage(messageText(msgExistCheckFails), reason, name, true,
                                            messageWidth());
            free(reason);
            ui->closeInformation();
            if (code != EnTete::kHeaderBadCrc || options == nullptr || !options->getNoCrc())
                stopWithMessage(text, 0);
            ui->beep();
            bool goOn = ui->askQuestion(messageText(msgErrorTitle), text, nullptr, false);
            free(text);
            if (!goOn)
                stopWithStatus(1);
            ui->openInformation(messageText(msgUiTitleInformation),
                                messageText(msgExistCheckingFiles), false, nullptr);
        }
        free(last);
        last = name;
        previous = header;
    }
    free(last);
    ui->closeInformation();
}

void emptyRemainingBackupFiles()
{
    OptionsFull* options = fullOptions();
    if (options == nullptr || !options->getEmptyFiles())
        return;
    uint32_t last = backupSetState.lastDestinationNumber;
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
    if (!backupSetState.destinationAutomatic || !options->getFileCount(&count) ||
        backupSetState.lastDestinationName == nullptr)
        return;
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

// The set read ends at the file marked last; a next-numbered file whose
// header continues it (a file of an older, longer set does not) shows the
// mark is wrong.
void checkBackupSetEnd(Flux_Octet* stream)
{
    OptionsFull* options = fullOptions();
    const EnTete::T_Header last = stream->getSupport()->getHeader();
    uint32_t number = backupSetState.lastSourceNumber + 1;
    char* name = nextSetName(options, number, backupSetState.lastSourceName);
    if (name != nullptr) {
        IO_Wrapper::makeAbsolutePath(&name);
        if (IO_Wrapper::checkAccess(name, kAccessExists)) {
            EnTete::T_Header header;
            int code = EnTete::kHeaderOk;
            char* reason = checkFollowingFile(name, last, &header, &code);
            if (reason == nullptr) {
                char* text = formatAllocated(messageText(msgCheckFileAfterLast), name);
                free(name);
                stopWithMessage(text, 0);
            }
            free(reason);
        }
        free(name);
    }
    uint64_t needed = 0;
    const uint64_t held = stream->getStreamPosition();
    if (neededDataLength(last, &needed) && needed != held) {
        char* text = formatAllocated(messageText(msgFluxDataLength), (unsigned long long)held,
                                     (unsigned long long)needed);
        stopWithMessage(text, 0);
    }
}
