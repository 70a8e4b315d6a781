// BackupInput.cpp -- the backup set being read.
#include "program/backupset/BackupInput.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/LogFile.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Flux_ZLib.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/backupset/BackupSetFile.h"
#include "program/backupset/BackupSetState.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/backupset/SourceFileHeaderCheck.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"
#include "program/options/OptionsFull.h"

namespace {

OptionsFull* fullOptions()
{
    return optionsAs<OptionsFull>();
}

// Runs when a name from the options or from automatic naming cannot be used. It sets the options
// to offer an options file later and clears the emptying of unused files.
void markOptionsChanged()
{
    OptionsFull* options = fullOptions();
    if (options == nullptr)
        return;
    options->setOfferOptionsFile();
    options->clearEmptyFiles();
}

// Hands the opened file to the set, creating the set for the first file.
void giveToSet(Fichier** set, uint32_t number, const char* name, IO_File* file)
{
    // Only file 0 with no set yet creates the Fichier, registering the next-file, error and
    // progress callbacks. Every other call switches the existing set to the new file, so for
    // number above 0 the set must already exist.
    if (number == 0 && *set == nullptr)
        *set = new Fichier(0, name, file, sourceNextFileCallback, showError,
                           restartProgressForNextFile);
    else
        (*set)->setCurrentFile(name, file);
}

// Opens a name from the options or automatic naming; on a removable
// medium the user may insert it first. Null when it cannot be opened (the
// reason shown, ringing).
IO_File* openNamedFile(uint32_t number, char** name)
{
    // The name is made absolute before opening, and the caller keeps that absolute form.
    IO_Wrapper::makeAbsolutePath(name);
    IO_File* file = IO_Wrapper::openFile(*name, kOpenRead, nullptr, nullptr);
    bool removable = false;
    // A second open is tried only on a removable medium, after a dialog asks for disk number+1.
    // For example, file 0 is asked as disk 1.
    if (file == nullptr && IO_Wrapper::isRemovableMedium(*name, &removable) && removable) {
        UserInterface* ui = currentUserInterface;
        ui->beep();
        char* text = formatAllocated(messageText(msgSetInsertDisk), (unsigned)(number + 1), *name);
        ui->showInformationDialog(messageText(msgSetNextFileTitle), text, true, nullptr);
        free(text);
        file = IO_Wrapper::openFile(*name, kOpenRead, nullptr, nullptr);
    }
    // A failed open shows its error with a ring and returns null, which the caller treats as not
    // accepted.
    if (file == nullptr) {
        char* text = IO_Wrapper::formatErrorMessage(messageText(msgFileOpenError), *name, true,
                                                    messageWidth());
        showErrorMessage(text, true);
        free(text);
    }
    return file;
}

}  // namespace

void askNextSourceFile(uint32_t number, const EnTete::T_Header* previous, Fichier** set,
                       EnTete::T_Header* header, EnTete::T_RestoreLimits* record,
                       bool* automatic, bool* log)
{
    UserInterface* ui = currentUserInterface;
    OptionsFull* options = fullOptions();
    BackupSetState& state = backupSetState;
    char* name = nullptr;
    char* suggestion = nullptr;
    bool rang = false;
    bool accepted = false;

    // The name comes first from the next file= option. Failing that, it comes from automatic
    // naming, but only when number directly follows the last file read. Otherwise the dialog below
    // picks it.
    if (options != nullptr && options->nextFileName()) {
        name = options->getCurrentFileName();
    } else if (state.sourceAutomatic && number == state.lastSourceNumber + 1 &&
               state.lastSourceName != nullptr) {
        name = duplicateString(state.lastSourceName);
        // A refused automatic name comes back with the extension "*" and becomes the dialog's
        // suggestion.
        if (!automaticFileName(number, false, &name)) {
            suggestion = name;
            name = nullptr;
            markOptionsChanged();
        }
    }

    if (name != nullptr) {
        IO_File* file = openNamedFile(number, &name);
        if (file != nullptr) {
            giveToSet(set, number, name, file);
            // The name is accepted only when both the open and the header check against previous
            // succeed.
            accepted = checkSourceFileHeader(*set, previous, true, header, record);
        }
        if (!accepted) {
            // The reason was shown; with input ended the dialog could only
            // read a cancel, which a script could not tell from a user's.
            if (ui->hasInputEnded()) {
                free(name);
                stopWithStatus(1);
            }
            rang = true;
            suggestion = name;
            name = nullptr;
            markOptionsChanged();
        }
    }

    if (!accepted) {
        // From the second file on, the dialog opens with a beep, unless one already sounded for a
        // refused name.
        if (number > 0 && !rang)
            ui->beep();
        char* title = formatAllocated(messageText(msgSetSourceFileTitle), (unsigned)(number + 1));
        const char* boxes[2];
        const char* boxHelps[2];
        bool* states[2];
        // There are up to two boxes, automatic naming then log file, each shown only when its
        // pointer is given. The indices record where each box landed, or -1 when absent. For
        // example, with only log, logIndex is 0.
        int boxCount = 0;
        int automaticIndex = -1;
        int logIndex = -1;
        if (automatic != nullptr) {
            automaticIndex = boxCount;
            boxes[boxCount] = messageText(msgSetAutomaticNamingBox);
            boxHelps[boxCount] = messageText(msgSetAutomaticNamingHelp);
            states[boxCount++] = automatic;
        }
        if (log != nullptr) {
            logIndex = boxCount;
            boxes[boxCount] = messageText(msgSetLogFileBox);
            boxHelps[boxCount] = messageText(msgSetLogFileHelp);
            states[boxCount++] = log;
        }
        bool answers[2] = {false, false};
        ui->openFileChoice(title, nullptr, nullptr, nullptr, nullptr, suggestion, boxCount, boxes,
                           states, boxHelps,
                           ui->getMountOffer() ? mountPartitionCallback : nullptr, nullptr,
                           nullptr, messageText(helpSourceFile));
        // From the second file on, cancelling asks for confirmation.
        const char* confirmation = number > 0 ? messageText(msgConfirmCancel) : nullptr;
        // Repeats until a chosen file passes the header check. Each refused name is freed before
        // the next choice.
        while (!accepted) {
            IO_File* file = nullptr;
            name = openBackupSetFile(true, confirmation, kOpenRead, false, nullptr, answers,
                                     automaticIndex, &file);
            giveToSet(set, number, name, file);
            accepted = checkSourceFileHeader(*set, previous, false, header, record);
            if (!accepted) {
                free(name);
                name = nullptr;
            }
        }
        ui->closeFileChoice();
        free(title);
        // Answers are written back only for the boxes that were shown.
        if (automaticIndex >= 0)
            *automatic = answers[automaticIndex];
        if (logIndex >= 0)
            *log = answers[logIndex];
    }
    free(suggestion);

    (*set)->setHeader(header, number == 0 ? record : nullptr);
    state.lastSourceNumber = number;
    // The number and name kept here are what automatic naming continues from for the next file.
    replaceBackupSetName(&state.lastSourceName, name);
    free(name);
}

// The set calls this when it needs its next file. It pauses the progress timer, asks for the file
// at the set's index checked against the current header, and offers no boxes. It then restarts
// progress and always returns 0.
int sourceNextFileCallback(Fichier* set)
{
    UserInterface* ui = currentUserInterface;
    ui->pauseProgressTimer();
    ui->updateProgress();
    EnTete::T_Header previous = set->getHeader();
    EnTete::T_Header header;
    askNextSourceFile(set->getFileIndex(), &previous, &set, &header, nullptr, nullptr, nullptr);
    ui->restartProgress(true);
    ui->resumeProgressTimer();
    return 0;
}

int restartProgressForNextFile(Fichier* set)
{
    // Progress is restarted for the new file only while operationState is 1.
    if (operationState == 1) {
        currentUserInterface->updateProgress();
        currentUserInterface->restartProgress(true);
    }
    return 0;
}

Flux_Octet* openBackupInput(EnTete::T_Header* header, EnTete::T_RestoreLimits* record)
{
    OptionsFull* options = fullOptions();
    // automatic starts from the options. The log box is offered only when no log file is open yet;
    // otherwise a null pointer hides it.
    bool automatic = options != nullptr && options->getAutomaticNaming();
    bool offerLog = !isLogFileOpened();
    bool log = offerLog && options != nullptr && options->getLogFileName(nullptr);
    Fichier* set = nullptr;
    askNextSourceFile(0, nullptr, &set, header, record, &automatic, offerLog ? &log : nullptr);
    // The automatic-naming choice is stored both in the set state and in the options, so later
    // files follow it.
    backupSetState.sourceAutomatic = automatic;
    if (options != nullptr)
        options->setAutomaticNaming(automatic);

    // A header with compression 1 is read through Flux_ZLib. Any other value is read through a
    // plain Flux_Octet.
    Flux_Octet* stream =
        header->compression == 1 ? new Flux_ZLib(set, 9) : new Flux_Octet(0, set);
    stream->setErrorCallback(showProgressWarning);
    // Recoverable stream errors show a progress warning, and fatal ones stop the run.
    stream->setFatalErrorCallback(stopWithMessage);
    stream->applyOptions();
    // The log name is asked only once the stream exists, because askLogFileName takes it.
    if (offerLog && log)
        askLogFileName(stream);
    return stream;
}
