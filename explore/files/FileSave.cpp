// FileSave.cpp -- "Save as" of the file editor: the destination chosen by
// the user, checked, and written in place when it keeps its size, else
// rewritten; a write that fails puts the destination's former bytes back.
#include "explore/files/FileView.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/files/FileViewErrors.h"
#include "explore/files/FileViewMessages.h"
#include "explore/files/FileViewState.h"
#include "explore/ScriptHooks.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/MemoryBudget.h"
#include "foundation/NameCompare.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Support_Bloc.h"
#include "tui/editor/FenetreEdit.h"
#include "tui/editor/FullEditWithCursorSetting.h"

namespace {

// The file the text goes to.
struct T_Destination
{
    char* path;                      // owned, absolute
    bool exists;
    uint64_t size;                   // of the chosen stream, when it exists
    unsigned mode;                   // how a rewrite opens it
    char* stream;                    // owned, null for the default stream
    IO_DirEntry::T_FileType type;
    // What an existing destination held (C allocator): the drivers cannot
    // rename a file over another, so a failed rewrite is undone by
    // writing these back.
    char* formerBytes;
};

// Reads the whole chosen stream of an existing destination into
// destination->formerBytes. False when it cannot be kept (shown): the
// save must then not touch the file.
bool keepFormerBytes(T_Destination* destination, IO_File* file)
{
    uint64_t size = file->getSize();
    char* bytes = nullptr;
    if (size < (uint64_t)SIZE_MAX && size < availableMemory())
        bytes = (char*)malloc((size_t)size + 1);
    if (bytes == nullptr) {
        showError(messageText(msgViewNoMemory));
        return false;
    }
    if (file->read(bytes, (size_t)size) != size) {
        showDriverError(file->driver, messageText(msgFilesRead), destination->path);
        free(bytes);
        return false;
    }
    destination->size = size;
    destination->formerBytes = bytes;
    return true;
}

// Returns the owned path the user chose, or null when cancelled.
char* chooseDestination(const char* initialPath)
{
    UserInterface* ui = currentUserInterface;
    MountCallback mount = ui->getMountOffer() ? scriptHooks.mountPartition : nullptr;
    ui->openFileChoice(messageText(msgViewSaveAsTitle), nullptr, nullptr, nullptr, nullptr, initialPath, 0,
                       nullptr, nullptr, nullptr, mount, scriptHooks.createDirectory, nullptr, nullptr);
    char* path = ui->getFileChoice(nullptr, false, nullptr);
    ui->closeFileChoice();
    return path;
}

// Whether path names the viewed file: the same driver and names that the
// driver holds equal.
bool isViewedFile(const char* path, const FileViewState* state)
{
    if (state->path == nullptr)
        return false;
    const char* rest = nullptr;
    const char* viewedRest = nullptr;
    if (IO_Wrapper::getDriverForPath(path, &rest) != state->driver
        || IO_Wrapper::getDriverForPath(state->path, &viewedRest) != state->driver)
        return false;
    bool ignoreCase = (state->driver->getCapabilities() & kCapNoCase) != 0;
    return compareNames(rest, viewedRest, ignoreCase);
}

// An existing destination other than the viewed file: the overwrite
// question, then its stream. False when the user refused or it failed
// (shown).
bool prepareOtherFile(T_Destination* destination, const FileViewState* state)
{
    if (!currentUserInterface->askQuestion(messageText(msgFilesWarningTitle), messageText(msgViewOverwrite),
                                           nullptr, false))
        return false;
    IO_File* file = IO_Wrapper::open(destination->path, kOpenRead, destination->type, nullptr, nullptr);
    if (file == nullptr) {
        showWrapperError(messageText(msgFilesOpen), destination->path);
        return false;
    }
    bool proceed = true;
    if (state->stream != nullptr && file->getStreamCount() < 2) {
        char* question = formatAllocated(messageText(msgViewNoSuchStream), state->stream);
        proceed = currentUserInterface->askQuestion(messageText(msgFilesConfirmation), question, nullptr, true);
        free(question);
    } else {
        proceed = chooseFileStream(destination->path, file, &destination->stream);
    }
    if (proceed)
        proceed = keepFormerBytes(destination, file);
    IO_Wrapper::closeFile(&file);
    return proceed;
}

// Learns what the destination is and how it will be written. False when
// the save must stop (told to the user).
bool prepareDestination(T_Destination* destination, const FileViewState* state)
{
    destination->exists = IO_Wrapper::checkAccess(destination->path, kAccessExists);
    if (!destination->exists) {
        destination->mode = kOpenCreate;
        return true;
    }
    if (!IO_Wrapper::checkAccess(destination->path, kAccessWrite)) {
        showError(messageText(msgViewCannotOverwrite));
        return false;
    }
    destination->mode = kOpenEmpty;
    if (!isViewedFile(destination->path, state))
        return prepareOtherFile(destination, state);
    destination->type = state->entryType;
    if (state->stream != nullptr)
        destination->stream = duplicateString(state->stream);
    IO_File* file = IO_Wrapper::open(destination->path, kOpenRead, destination->type, destination->stream,
                                     nullptr);
    if (file == nullptr) {
        showWrapperError(messageText(msgFilesOpen), destination->path);
        return false;
    }
    bool kept = keepFormerBytes(destination, file);
    IO_Wrapper::closeFile(&file);
    return kept;
}

// Writes in place a destination that keeps its size; any failure is left
// unshown, since the rewrite that follows it may still succeed. *opened is
// set when the file was opened, and so may have changed.
bool writeInPlace(const T_Destination* destination, const char* text, size_t length, bool* opened)
{
    IO_File* file = IO_Wrapper::open(destination->path, kOpenRewrite, destination->type, destination->stream,
                                     nullptr);
    if (file == nullptr)
        return false;
    *opened = true;
    bool written = file->writeInPlace(text, length) == length;
    bool closed = IO_Wrapper::closeFile(&file);
    return written && closed;
}

// Opens the destination in mode (which empties or creates it), writes the
// bytes and makes sure they reached the drive; each failure is shown.
// *opened (may be null) is set when the file was opened, and so changed.
bool rewrite(const T_Destination* destination, unsigned mode, const char* text, size_t length,
             bool* opened)
{
    IO_File* file = IO_Wrapper::open(destination->path, mode, destination->type, destination->stream,
                                     nullptr);
    if (opened != nullptr && file != nullptr)
        *opened = true;
    if (file == nullptr) {
        showWrapperError(messageText(msgFilesOpen), destination->path);
        return false;
    }
    if (file->write(text, length) != length || !file->flush()) {
        showDriverError(file->driver, messageText(msgFilesWrite), destination->path);
        IO_Wrapper::closeFile(&file);
        return false;
    }
    if (!IO_Wrapper::closeFile(&file)) {
        showWrapperError(messageText(msgFilesCloseFile), destination->path);
        return false;
    }
    return true;
}

// After a failed write: an existing destination gets its former bytes
// back (a failure of that is shown too), a file the save created goes.
void undoFailedWrite(const T_Destination* destination)
{
    if (!destination->exists) {
        IO_Wrapper::removeFile(destination->path);
        return;
    }
    rewrite(destination, kOpenEmpty, destination->formerBytes, (size_t)destination->size, nullptr);
}

// The save from the choice of the destination to the written file.
bool saveToChosenFile(FenetreEdit* window, FileViewState* state)
{
    Driver* driver = state->driver;
    T_Destination destination = { nullptr, false, 0, kOpenCreate, nullptr, IO_DirEntry::kFileRegular,
                                  nullptr };
    destination.path = chooseDestination(state->path);
    if (destination.path == nullptr)
        return false;
    bool saved = false;
    char* text = nullptr;
    // A backup explored through its simulated element is not flagged
    // read-only but writes nothing: its capabilities tell it.
    IO_Driver* target = IO_Wrapper::getDriverForPath(destination.path, nullptr);
    bool readOnlyTarget = (driver->readOnly && target == driver)
                          || (target != nullptr && (target->getCapabilities() & kCapWriting) == 0);
    if (readOnlyTarget) {
        showError(messageText(msgViewReadOnlyDestination));
    } else if (prepareDestination(&destination, state)) {
        text = window->getEditor()->getText();
        if (text == nullptr) {
            showError(messageText(msgViewNoMemory));
        } else {
            size_t length = strlen(text);
            bool opened = false;
            saved = destination.exists && destination.size == length
                        && writeInPlace(&destination, text, length, &opened);
            if (!saved)
                saved = rewrite(&destination, destination.mode, text, length, &opened);
            if (!saved && opened)
                undoFailedWrite(&destination);
            // The destination may lie on the explored support: the explorer
            // then lists it again.
            Support_Bloc* support = Driver::supportOf(driver);
            if (support != nullptr && support->checkFileCreation(destination.path) != nullptr)
                state->written = true;
        }
    }
    if (saved) {
        window->setSaved();
        state->setPath(destination.path, true);
        state->setStream(destination.stream);
        destination.path = nullptr;
        destination.stream = nullptr;
        char* title = state->makeTitle();
        window->setTitleText(title);
        free(title);
    }
    free(text);
    free(destination.path);
    free(destination.stream);
    free(destination.formerBytes);
    return saved;
}

}  // namespace

bool saveFileAs(FenetreEdit* window, FileViewState* state)
{
    Driver* driver = state->driver;
    bool reachable = !driver->readOnly;
    if (reachable) {
        IO_Wrapper::mountSpecial(driver);
        if (!state->pathHasMount && state->path != nullptr) {
            char* mountPath = IO_Wrapper::makeMountPath(IO_Wrapper::kSpecialMount);
            state->setPath(formatAllocated("%s%s", mountPath, state->path), true);
            free(mountPath);
        }
    }
    bool saved = saveToChosenFile(window, state);
    if (reachable)
        IO_Wrapper::unmountSpecial(driver);
    return saved;
}
