// NtfsFiles.cpp -- pre-creation of backup files on an NTFS drive.
#include "program/actions/NtfsFiles.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/actions/NtfsPattern.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/backupset/BackupOutput.h"
#include "program/backupset/BackupSetFile.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"
#include "program/options/OptionsFull.h"

namespace {

// Ends the run with the wrapper's error text for name and never returns, so callers need no
// cleanup after calling it.
[[noreturn]] void stopOnFile(BackupMessage format, const char* name)
{
    stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(format), name, true, messageWidth()),
                    0);
}

// Writes the block into a file that lies on NTFS; other filesystems can
// create files later themselves, so their files stay empty.
void fillFile(const char* name, IO_File* file)
{
    // A non-NTFS file returns here untouched, so a file just created with kOpenCreate stays empty.
    if (IO_Wrapper::getFilesystemType(name) != kDriverNtfs)
        return;
    // The filesystem block size is clamped to 4096..65536 bytes. For example, a 512-byte block
    // gives a 4096-byte write.
    uint32_t size = ntfsPatternBytes(IO_Wrapper::getBlockSize(name));
    uint8_t* block = (uint8_t*)allocMemory(size);
    fillNtfsPattern(block, size);
    uint64_t written = file->write(block, size);
    free(block);
    // A short write ends the run with the error text of the file's own driver. block is already
    // freed by then.
    if (written != size) {
        IO_Driver* driver = file->driver;
        char* text = driver->formatErrorMessage(messageText(msgFileWriteError), name, true,
                                                messageWidth());
        stopWithMessage(text, 0);
    }
}

void closeFile(const char* name, IO_File** file)
{
    if (!IO_Wrapper::closeFile(file))
        stopOnFile(msgFileCloseError, name);
}

// The number of files automatic naming creates: "nb_files=", else asked.
uint32_t fileCount(OptionsFull* options)
{
    int count = 0;
    // A count from the options below 1 falls through to the question. One above the maximum is
    // clamped: nb_files=5000 gives kMaximumAutomaticFiles.
    if (options != nullptr && options->getFileCount(&count) && count >= 1)
        return count > (int)kMaximumAutomaticFiles ? kMaximumAutomaticFiles : (uint32_t)count;
    UserInterface* ui = currentUserInterface;
    ui->openNumberInput(messageText(msgNtfsCountTitle), messageText(msgNtfsCountText), 1,
                        kMaximumAutomaticFiles, nullptr, nullptr, nullptr, nullptr);
    bool cancelled = false;
    uint64_t value = ui->getNumberInput(&cancelled);
    ui->closeNumberInput();
    // The asked count is bounded to 1..kMaximumAutomaticFiles. Cancelling ends the run with status
    // 2.
    if (cancelled)
        stopWithStatus(2);
    return (uint32_t)value;
}

// The log file, pre-created like the backup files.
void createLogFile()
{
    IO_File* file = nullptr;
    // A null name means no log file was chosen, so nothing is created.
    char* name = chooseLogFile(nullptr, &file);
    if (name == nullptr)
        return;
    fillFile(name, file);
    closeFile(name, &file);
    free(name);
}

}  // namespace

void createNtfsFiles()
{
    OptionsFull* options = optionsAs<OptionsFull>();
    bool automatic = options != nullptr && options->getAutomaticNaming();
    bool log = options != nullptr && options->getLogFileName(nullptr);
    const char* title = messageText(msgNtfsFileTitle);

    IO_File* file = nullptr;
    // The dialog can change automatic and log through its boxes. A null name means the action
    // stops before anything is created.
    char* first = askNextDestinationFile(0, true, nullptr, title, nullptr, false, &automatic, &log,
                                         nullptr, &file);
    if (first == nullptr)
        return;
    operationState = 2;
    fillFile(first, file);

    // Automatic naming applies only when the options hold no further file= name. first is file 0,
    // so the loop makes files 1 to count-1.
    if (automatic && (options == nullptr || !options->hasNextFileName())) {
        uint32_t count = fileCount(options);
        for (uint32_t number = 1; number < count; ++number) {
            char* name = duplicateString(first);
            // Each name starts from a fresh copy of first, because automaticFileName replaces the
            // extension. For example, "disk.dat" becomes "disk.d01" for file 1. A refused name
            // ends the run with status 1 after its reason is shown.
            if (!automaticFileName(number, true, &name))
                stopWithStatus(1);
            IO_File* next = IO_Wrapper::openFile(name, kOpenCreate, nullptr, nullptr);
            if (next == nullptr)
                stopOnFile(msgFileOpenError, name);
            fillFile(name, next);
            closeFile(name, &next);
            free(name);
        }
        // The first file stays open through the loop and is closed only after the others.
        closeFile(first, &file);
    } else {
        closeFile(first, &file);
        // Without automatic naming, files 1, 2 and so on are asked one by one until the dialog
        // returns no name.
        for (uint32_t number = 1;; ++number) {
            IO_File* next = nullptr;
            char* name = askNextDestinationFile(number, false, nullptr, title, nullptr, false,
                                                nullptr, nullptr, nullptr, &next);
            if (name == nullptr)
                break;
            fillFile(name, next);
            closeFile(name, &next);
            free(name);
        }
    }
    free(first);
    // The log file is created last, and only if the first dialog left log set.
    if (log)
        createLogFile();
}
