// MarkerFound.cpp -- what is done with a marker file once found: the
// duplicate checks, and the choice between a backup and an options file.
#include "program/marker/MarkerSearch.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "imaging/backup/EnTete.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"

namespace {

// The choice line of the driver's support, or "<UNKNOWN>".
char* supportLine(IO_Driver* driver)
{
    // The text is owned in both cases, so the caller frees it.
    Support_Bloc* support = driver->getSupport();
    char* text = support != nullptr ? support->getText(kTextDestinationRow) : nullptr;
    return text != nullptr ? text : duplicateString(messageText(msgMarkerUnknownSupport));
}

// With -nocrc, a bad header CRC may be accepted by the user.
bool acceptBadCrc(const char* name, const char* where)
{
    // Without full options, or without -nocrc, a bad CRC is refused and no question is asked.
    OptionsFull* options = optionsAs<OptionsFull>();
    if (options == nullptr || !options->getNoCrc())
        return false;
    UserInterface* ui = currentUserInterface;
    char* found = formatAllocated(messageText(msgMarkerFoundOn), name, where,
                                  messageText(msgMarkerBadCrc));
    char* text = formatAllocated("%s%s", found, messageText(msgCheckNoCrcQuestion));
    free(found);
    // The user hears a beep, then gets the question under the error title: the found message with
    // the bad-CRC text, followed by the -nocrc question.
    ui->beep();
    bool accepted = ui->askQuestion(messageText(msgErrorTitle), text, nullptr, false);
    free(text);
    return accepted;
}

}  // namespace

bool findMarkerFileOnSupport(const char* name, IO_Driver* driver, IO_File** file,
                             IO_Driver** foundDriver, char** supportText)
{
    // Returns true only when the file opened. A null name, or a file that does not open, gives
    // false.
    if (name == nullptr)
        return false;
    IO_File* opened = driver->openFile(name, kOpenRead, nullptr, nullptr);
    if (opened == nullptr) {
        // The same file through both markers: the first open holds it.
        if (driver->errorCode == kIoAlreadyOpen) {
            char* line = supportLine(driver);
            stopWithMessage(formatAllocated(messageText(msgMarkerAlreadyOpen), name, line), 0);
        }
        return false;
    }
    // A marker already found on an earlier support makes this one a duplicate. The new file is
    // closed, and the run stops naming both supports' lines. Otherwise the caller receives the
    // file, a use of the driver and the owned line.
    char* line = supportLine(driver);
    if (*file != nullptr) {
        driver->closeFile(&opened);
        stopWithMessage(formatAllocated(messageText(msgMarkerSeveral), name, *supportText, line),
                        0);
    }
    *file = opened;
    *foundDriver = driver->acquire();
    *supportText = line;
    return true;
}

bool checkFoundBackupFile(const char* name, const char* where, IO_File** file)
{
    IO_File* opened = *file;
    uint64_t size = opened->getSize();
    bool isBackup = false;
    EnTete::T_Header header;
    // Only a file larger than a header, whose header reads in full, is checked as a backup. A bad
    // CRC counts only when acceptBadCrc agrees.
    if (size > EnTete::kHeaderBytes
        && opened->read(&header, sizeof(header)) == sizeof(header)) {
        bool recordPresent = false;
        int code = checkHeader(size, nullptr, header, &recordPresent);
        isBackup = code == EnTete::kHeaderOk
                   || (code == EnTete::kHeaderBadCrc && acceptBadCrc(name, where));
    }
    // A backup, or a file that cannot seek back to its start, is closed here. Otherwise *file is
    // cleared, and the open file is passed to readOptionsFile as an options file.
    if (isBackup || !opened->seek(0)) {
        IO_Wrapper::closeFile(file);
        return isBackup;
    }
    *file = nullptr;
    OptionsFull* options = optionsAs<OptionsFull>();
    if (options != nullptr)
        options->readOptionsFile(name, opened, true);
    else
        IO_Wrapper::closeFile(&opened);
    return false;
}

char* markerBackupFileName(const char* path, bool isBackup, bool furtherNames)
{
    // Unless further names are allowed, a path that already has a numbered extension gives null.
    // An options file's name becomes name 0 of an automatic set, while a backup's name is kept as
    // it is. The caller owns the result.
    if (!furtherNames && hasNumberedExtension(path, isBackup))
        return nullptr;
    char* name = duplicateString(path);
    if (!isBackup && !automaticFileName(0, false, &name)) {
        free(name);
        return nullptr;
    }
    return name;
}
