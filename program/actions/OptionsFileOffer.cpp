// OptionsFileOffer.cpp -- the options file that repeats a save.
#include "program/actions/OptionsFileOffer.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/backupset/BackupSetFile.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"

// Formats the message with the file's own driver when there is one, otherwise with the wrapper. It
// then shows the message and returns, so a failure here never stops the run.
static void showFileError(BackupMessage format, IO_Driver* driver, const char* name)
{
    char* text = driver != nullptr
                     ? driver->formatErrorMessage(messageText(format), name, true, messageWidth())
                     : IO_Wrapper::formatErrorMessage(messageText(format), name, true, messageWidth());
    showError(text);
    free(text);
}

void offerOptionsFile(Flux_Bloc* source, const EnTete::T_RestoreLimits* record)
{
    OptionsFull* options = optionsAs<OptionsFull>();
    UserInterface* ui = currentUserInterface;
    // Nothing happens without full options or when the user declines the question.
    if (options == nullptr ||
        !ui->askQuestion(messageText(msgOfferTitle), messageText(msgOfferQuestion), nullptr, true))
        return;

    // No drive list: an options file is chosen by its path alone.
    ui->openFileChoice(messageText(msgOfferTitle), nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                       nullptr, nullptr, nullptr,
                       ui->getMountOffer() ? mountPartitionCallback : nullptr, askCreateDirectory,
                       nullptr, messageText(helpOptionsFile));
    IO_File* file = nullptr;
    // A null name means no file was chosen, and the offer ends there.
    char* name = openBackupSetFile(false, nullptr, kOpenCreate, true, nullptr, nullptr, -1, &file);
    ui->closeFileChoice();
    if (name == nullptr)
        return;

    ui->openTextInput(messageText(msgOfferCommentTitle), messageText(msgOfferCommentText),
                      messageText(msgOfferFullNames), false, nullptr);
    bool fullNames = false;
    // fullNames comes back from the same input as the comment and is passed on to
    // writeOptionsFile.
    char* comment = ui->getTextInput(false, &fullNames);
    ui->closeTextInput();
    // An empty comment counts as no comment.
    if (comment != nullptr && comment[0] == '\0') {
        free(comment);
        comment = nullptr;
    }
    // A non-empty comment gets a final newline, for example "weekly" becomes "weekly\n". The
    // comment has at least one character here, so the index is valid.
    if (comment != nullptr && comment[strlen(comment) - 1] != '\n') {
        char* ended = formatAllocated("%s\n", comment);
        free(comment);
        comment = ended;
    }

    // The limits are counts of sectors, turned into bytes by the support's sector size. For
    // example, 2048 sectors of 512 bytes give 1048576 bytes before sizeText formats them.
    uint64_t sectorSize = source->getSupport()->getSectorSize();
    char* minimum = sizeText(record->minimumSize * sectorSize, true, true);
    char* maximum = sizeText(record->maximumSize * sectorSize, true, true);
    char* description = source->getDescription(kTextOptionsComment);
    // The driver is read before any close, so the error text can still use it afterwards.
    IO_Driver* driver = file->driver;
    if (!options->writeOptionsFile(file, description, minimum, maximum, comment, fullNames)) {
        showFileError(msgFileWriteError, driver, name);
        // After a write failure the file is still closed but its close result is ignored, so only
        // the write error is shown.
        IO_Wrapper::closeFile(&file);
    } else if (!IO_Wrapper::closeFile(&file)) {
        showFileError(msgFileCloseError, driver, name);
    }
    // Every owned string is freed on both paths. comment may be null here.
    free(description);
    free(minimum);
    free(maximum);
    free(comment);
    free(name);
}
