// RawFileNames.cpp -- naming a raw image file.
#include "imaging/supports/SupportMessages.h"
#include "program/backupset/RawFileNames.h"

#include <cstdlib>

#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/backupset/BackupSetFile.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/backupset/SourceSetNames.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"

// The dialog offers the drive list and directory creation, and partition mounting when the
// interface offers mounts. openBackupSetFile then gets a name and opens it kOpenCreate with
// sourceStream passed. The choice is closed whether or not a name came back.
char* askNewRawFileName(IO_File** file)
{
    UserInterface* ui = currentUserInterface;
    StringArray drives = listDriveChoices();
    ui->openFileChoice(messageText(msgRawSupportTitle), nullptr, &drives, nullptr, nullptr, nullptr, 0,
                       nullptr, nullptr, nullptr,
                       ui->getMountOffer() ? mountPartitionCallback : nullptr, askCreateDirectory,
                       nullptr, messageText(helpNewRawFile));
    char* name = openBackupSetFile(false, nullptr, kOpenCreate, true, sourceStream, nullptr, -1, file);
    ui->closeFileChoice();
    return name;
}

char* askExistingRawFileName(IO_File** file)
{
    UserInterface* ui = currentUserInterface;
    // Unlike the new-file dialog, this one offers no drive list and no directory creation.
    ui->openFileChoice(messageText(msgRawSupportTitle), nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                       nullptr, nullptr, nullptr,
                       ui->getMountOffer() ? mountPartitionCallback : nullptr, nullptr, nullptr,
                       messageText(helpExistingRawFile));
    char* name = nullptr;
    // Each chosen file that conflicts with a file still read is refused: the reason is shown, its
    // file closed and the name freed, and the user is asked again. The loop ends on a cancel
    // (null) or an accepted name.
    for (;;) {
        name = openBackupSetFile(false, nullptr, kOpenRewrite, true, nullptr, nullptr, -1, file);
        if (name == nullptr)
            break;
        // Restoring into a file the operation still reads would destroy it.
        const char* refusal = destinationFileConflict(name, sourceStream);
        if (refusal == nullptr)
            break;
        showError(refusal);
        IO_Wrapper::closeFile(file);
        free(name);
    }
    // The returned name, if any, is owned by the caller, with its file still open in *file.
    ui->closeFileChoice();
    return name;
}
