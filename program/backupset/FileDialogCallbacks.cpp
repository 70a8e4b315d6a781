// FileDialogCallbacks.cpp -- the drive list and the call-backs of the
// file dialogs.
#include "program/backupset/FileDialogCallbacks.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/NumberText.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/TextFile.h"
#include "imaging/streams/Flux.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/SupportMessages.h"
#include "program/backupset/DriveChoiceLine.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"

// The largest text file the viewer loads; it is passed to loadTextFile.
static const uint64_t kTextFileLimit = 1024 * 1024;

char* driveChoiceLine(const char* path)
{
    // The size text is owned and is freed once it has been formatted into the line.
    char* size = sizeText(IO_Wrapper::getFreeSize(path), true, true);
    char* line = formatDriveLine(path, size);
    free(size);
    return line;
}

StringArray listDriveChoices()
{
    StringArray roots = IO_Wrapper::listRoots();
    StringArray lines;
    for (size_t i = 0; i < roots.getSize(); ++i) {
        bool removable = false;
        // Roots on a removable medium are skipped. A root whose medium cannot be queried is kept,
        // since the false return does not skip it.
        if (IO_Wrapper::isRemovableMedium(roots[i], &removable) && removable)
            continue;
        char* line = driveChoiceLine(roots[i]);
        lines.add(line);
        free(line);
    }
    return lines;
}

// The base directory is the given one, else the driver's current directory, else the host's. The
// typed name is joined to directory only when directory was given; otherwise it is used as typed.
char* askCreateDirectory(IO_Driver* driver, const char* directory)
{
    char* where = nullptr;
    if (directory != nullptr)
        where = duplicateString(directory);
    else if (driver != nullptr)
        where = driver->getCurrentDirectory();
    if (where == nullptr)
        where = IO_Wrapper::getCurrentDirectory();

    // A save may not put anything on the element it reads. The stream
    // judges the path as the mount table knows it (//N on a mounted
    // filesystem); a filesystem on the element is refused as for files.
    Flux* source = sourceStream;
    // Only a sector stream is checked, in the same order as for files: the stream's own refusal
    // first, then a driver on the saved element whose stream lacks kFlagOnItself.
    if (source != nullptr && source->getStreamKind() == Flux::kKindSectors && where != nullptr) {
        char* full = dialogFullPath(driver, where);
        const char* refusal = source->checkFileCreation(full, 1);
        free(full);
        if (refusal == nullptr && driverOnSavedElement(driver, source) &&
            (static_cast<Flux_Bloc*>(source)->getFlags() & Flux_Bloc::kFlagOnItself) == 0)
            refusal = messageText(msgSupportFileOnElement);
        // On a refusal nothing is asked: the reason is shown, where is freed, and null is
        // returned.
        if (refusal != nullptr) {
            showError(refusal);
            free(where);
            return nullptr;
        }
    }

    UserInterface* ui = currentUserInterface;
    // where can still be null when no current directory was found; the prompt then shows an empty
    // path.
    char* prompt = formatAllocated(messageText(msgDirectoryCreationPrompt), where != nullptr ? where : "");
    ui->openStringInput(messageText(msgDirectoryCreationTitle), prompt, nullptr);
    const char* typed = ui->getStringInput(false);
    char* path = nullptr;
    // A null input means the user cancelled. path stays null, and the function returns after
    // closing the input and freeing prompt and where.
    if (typed != nullptr)
        path = directory != nullptr ? joinPath(directory, typed, false) : duplicateString(typed);
    ui->closeStringInput();
    free(prompt);
    free(where);
    if (path == nullptr)
        return nullptr;

    // The directory is made through the driver when one is given, else on the host, and the error
    // text is formatted by the same side.
    bool made = driver != nullptr ? driver->makeDirectory(path, nullptr)
                                  : IO_Wrapper::makeDirectory(path, nullptr);
    if (!made) {
        const char* format = messageText(msgDirectoryCreationError);
        char* text = driver != nullptr ? driver->formatErrorMessage(format, path, true, 0)
                                       : IO_Wrapper::formatErrorMessage(format, path, true, 0);
        showError(text);
        free(text);
        free(path);
        return nullptr;
    }
    // The caller owns the returned path.
    return path;
}

void showTextFileCallback(const char* path)
{
    bool isMessage = false;
    // A null result shows nothing. isMessage marks text as an error message rather than the file's
    // contents, which decides whether it goes to showError or to the viewer.
    char* text = loadTextFile(path, nullptr, kTextFileLimit, &isMessage);
    if (text == nullptr)
        return;
    if (isMessage)
        showError(text);
    else
        currentUserInterface->showText(path, text, true, true);
    free(text);
}
