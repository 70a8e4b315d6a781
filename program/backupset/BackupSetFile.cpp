// BackupSetFile.cpp -- choosing a file in a file dialog; the log file.
#include "program/backupset/BackupSetFile.h"

#include <cstdlib>

#include "foundation/LogFile.h"
#include "foundation/Options.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/backupset/DestinationFileCheck.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsLogFile.h"

// An existing file: mode 0-2.
static bool openExisting(FileAccess& access, unsigned mode, bool writing, char* name,
                         IO_File** file)
{
    // A missing file gets its own message here, not the generic open error below, and the dialog
    // is then asked again.
    if (!access.checkAccess(name, kAccessExists)) {
        char* text = access.errorMessage(messageText(msgSetFileMissing), name);
        showError(text);
        free(text);
        return false;
    }
    // A file that refuses writing is still opened when writing was asked, but only for reading.
    if (writing && !access.checkAccess(name, kAccessWrite))
        mode = kOpenRead;
    *file = access.open(name, mode);
    if (*file != nullptr)
        return true;
    char* text = access.errorMessage(messageText(msgFileOpenError), name);
    showError(text);
    free(text);
    return false;
}

char* openBackupSetFile(bool stopOnCancel, const char* confirmation, unsigned mode,
                        bool writing, Flux* source, bool* answers, int automaticIndex,
                        IO_File** file, bool* created)
{
    UserInterface* ui = currentUserInterface;
    *file = nullptr;
    if (created != nullptr)
        *created = false;
    // The dialog is asked again after each refused name until a name is opened or the dialog is
    // cancelled.
    for (;;) {
        char* name = ui->getFileChoice(answers, stopOnCancel, confirmation);
        if (name == nullptr)
            return nullptr;
        FileAccess access{ui->getFileChoiceDriver()};
        // Modes below kOpenEmpty open an existing file; the other modes create one through the
        // destination checks.
        if (mode < kOpenEmpty) {
            if (openExisting(access, mode, writing, name, file))
                return name;
            free(name);
            continue;
        }
        // The automatic-naming box counts only when the caller passed both the answers and its
        // index.
        bool automatic = answers != nullptr && automaticIndex >= 0 && answers[automaticIndex];
        if (automatic && refusesFirstAutomaticName(name)) {
            showError(messageText(msgSetNumberedWithAutomatic));
            free(name);
            continue;
        }
        // When checkDestinationFile refuses the name, the loop goes back to the dialog.
        if (checkDestinationFile(false, source, access.driver, &name, file, created))
            return name;
    }
}

char* chooseLogFile(Flux* source, IO_File** file)
{
    OptionsLogFile* options = optionsAs<OptionsLogFile>();
    char* name = nullptr;
    // A name from the options is made absolute and checked first; if name is still null
    // afterwards, the dialog below asks for one.
    if (options != nullptr && options->getLogFileName(&name)) {
        IO_Wrapper::makeAbsolutePath(&name);
        checkDestinationFile(true, source, nullptr, &name, file);
    }
    if (name == nullptr) {
        UserInterface* ui = currentUserInterface;
        StringArray drives = listDriveChoices();
        ui->openFileChoice(messageText(msgSetLogFileTitle), nullptr, &drives, nullptr, nullptr,
                           nullptr, 0, nullptr, nullptr, nullptr,
                           ui->getMountOffer() ? mountPartitionCallback : nullptr,
                           askCreateDirectory, nullptr, messageText(helpLogFile));
        // The log dialog has no check boxes, so the automatic-naming rule never applies, and a
        // cancel returns null without ending the run.
        name = openBackupSetFile(false, nullptr, kOpenCreate, true, source, nullptr, -1, file);
        ui->closeFileChoice();
    }
    return name;
}

void askLogFileName(Flux* source)
{
    // An open log makes this a no-op, so the log is chosen at most once per run.
    if (isLogFileOpened())
        return;
    IO_File* file = nullptr;
    char* name = chooseLogFile(source, &file);
    if (name == nullptr)
        return;
    OptionsLogFile* options = optionsAs<OptionsLogFile>();
    // The chosen name is stored in the options before it is freed; openLog then takes the opened
    // file.
    if (options != nullptr)
        options->setLogFileName(name);
    free(name);
    openLog(file);
}
