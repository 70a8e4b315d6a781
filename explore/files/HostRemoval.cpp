// HostRemoval.cpp -- srm: removal of entries of the host tree and the
// mounted drives, one directory per word.
#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/files/RemoveOperation.h"
#include "foundation/Allocation.h"
#include "foundation/JoinPath.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/Wildcard.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

namespace {

// Asks for one entry of the directory at path; a special entry loses its
// read-only, system and hidden flags on Yes.
bool askHostRemoval(const IO_DirEntry* entry, const char* fullPath)
{
    // A special entry is one whose rights isSpecialEntry flags; only such entries go through the
    // rights change below.
    bool special = isSpecialEntry(entry->rights);
    // The five answer flags of removeState are passed by pointer, so askOverwrite can keep an
    // answer for the rest of the run. beginRemove seeds them from the options.
    bool yes = askOverwrite(messageText(msgFilesRemoveSpecial), messageText(msgFilesRemove),
                            fullPath, special, &removeState.removeAllSpecial,
                            &removeState.removeAll, &removeState.keepSpecial,
                            &removeState.removeNone, &removeState.cancelled);
    if (yes && special) {
        IO_FileRights cleared = entry->rights;
        clearSpecialFlags(&cleared);
        // Host entries are changed through IO_Wrapper by full path, not through a driver. If this
        // fails, the entry counts as answered No and the caller sets its result to false.
        if (!IO_Wrapper::setRights(fullPath, &cleared)) {
            reportWrapperError(messageText(msgFilesRights), fullPath);
            return false;
        }
    }
    return yes;
}

// Removes the listed entries of directory; files first.
bool removeListed(const char* directory, const StringArray& names, bool directories)
{
    // Removes each name directly under directory without descending into it. removeWord calls it
    // for the files first and then for the directories it has collected.
    UserInterface* ui = currentUserInterface;
    bool ok = true;
    for (size_t i = 0; i < names.getSize() && !removeState.cancelled; ++i) {
        char* path = joinPath(directory, names[i], false);
        if (ui != nullptr)
            ui->reportFile(path, nullptr);
        bool done = directories ? IO_Wrapper::removeDirectory(path) : IO_Wrapper::removeFile(path);
        // ok takes the report's return value. A later success never sets it back to true.
        if (!done)
            ok = reportWrapperError(messageText(directories ? msgFilesRemoveDirectory
                                                            : msgFilesRemoveFile), path);
        else if (ui != nullptr && directories)
            ui->addDirectoryDone();
        else if (ui != nullptr)
            ui->addFileDone();
        free(path);
        // Checking for a cancel after each entry lets the user stop between two removals.
        confirmCancel(&removeState.cancelled);
    }
    return ok;
}

// Handles one command word. The word is split into a directory and a wildcard pattern, every
// matching entry is asked about, and only then are the answered entries removed. A trailing slash
// on the word limits the matches to directories.
bool removeWord(const char* word, int options, bool ignoreCase)
{
    UserInterface* ui = currentUserInterface;
    char* pattern = nullptr;
    bool trailingSlash = false;
    char* directoryPath = IO_Wrapper::splitPath(word, &pattern, &trailingSlash);
    bool ok = false;
    IO_FileRights* oldRights = nullptr;
    IO_Dir* directory = nullptr;
    // The capability test comes first, so an unsupported tree is reported before any rights are
    // changed.
    if (!(IO_Wrapper::getCapabilities(directoryPath) & kCapRemove)) {
        reportNamed(messageText(msgFilesRemoveNotSupported), "");
        goto done;
    }
    // A read-only directory is made writable for the removal. Its old rights are kept in oldRights
    // and put back at done.
    if (!IO_Wrapper::checkAccess(directoryPath, kAccessWrite)) {
        oldRights = IO_Wrapper::getRights(directoryPath);
        IO_FileRights writable;
        if (oldRights != nullptr) {
            writable = *oldRights;
            writable.setReadOnly(false);
        }
        // If getRights returned null, the short-circuit keeps the uninitialised writable from ever
        // being passed to setRights.
        if (oldRights == nullptr || !IO_Wrapper::setRights(directoryPath, &writable)) {
            reportWrapperError(messageText(msgFilesRights), directoryPath);
            delete oldRights;
            oldRights = nullptr;
            goto done;
        }
    }
    directory = IO_Wrapper::openDirectory(directoryPath);
    if (directory == nullptr) {
        reportWrapperError(messageText(msgFilesEnterDirectory), directoryPath);
        goto done;
    }
    {
        ok = true;
        StringArray files;
        StringArray directories;
        IO_Driver* driver = directory->driver;
        // Clearing the error first means errorCode after the loop reflects only this listing.
        driver->clearError();
        IO_DirIterator* iterator = directory->openIterator();
        IO_DirEntry* entry = nullptr;
        while (!removeState.cancelled && iterator != nullptr
               && (entry = iterator->next()) != nullptr) {
            bool isDirectory = entry->type == IO_DirEntry::kFileDirectory;
            // "." and ".." never match, whatever the pattern.
            if ((!trailingSlash || isDirectory) && strcmp(entry->name, ".") != 0
                && strcmp(entry->name, "..") != 0
                && matchWildcard(entry->name, pattern, ignoreCase)) {
                // The to-do counts grow before the question, so entries answered No still count as
                // to do.
                if (ui != nullptr) {
                    if (isDirectory)
                        ui->addDirectoryToDo();
                    else
                        ui->addFilesToDo(1);
                }
                char* path = joinPath(directoryPath, entry->name, false);
                // Here a No answer and a failed rights change both make the word's result false.
                if (askHostRemoval(entry, path))
                    (isDirectory ? directories : files).add(entry->name);
                else
                    ok = false;
                free(path);
            }
            // Each entry is deleted after use, whether it matched or not.
            delete entry;
        }
        if (driver->errorCode != 0)
            ok = reportDriverError(driver, messageText(msgFilesNotFullyAnalyzed), directoryPath);
        delete iterator;
        // "Does not exist" is reported only when nothing was collected, nothing failed, the run is
        // not cancelled, and kRemoveForce is off.
        if (files.getSize() == 0 && directories.getSize() == 0 && ok
            && !(options & kRemoveForce) && !removeState.cancelled)
            ok = reportNamed(messageText(msgFilesNotExist), word);
        // Removal starts only after the listing has been read to its end and the iterator deleted.
        if (!removeState.cancelled) {
            if (!removeListed(directoryPath, files, false))
                ok = false;
            if (!removeListed(directoryPath, directories, true))
                ok = false;
        }
        closeDirectoryWithReport(&directory, directoryPath, &removeState.cancelled);
    }
// Every goto lands here, so the rights are restored and the split strings freed on each path.
done:
    if (oldRights != nullptr) {
        // After a cancel the directory keeps its writable rights.
        if (!removeState.cancelled && !IO_Wrapper::setRights(directoryPath, oldRights))
            ok = reportWrapperError(messageText(msgFilesRights), directoryPath);
        delete oldRights;
    }
    free(directoryPath);
    free(pattern);
    return ok;
}

}  // namespace

// The host removal runs with a null driver. Each word is removed in turn until one cancels. The
// result is false if any word failed or the run was cancelled.
bool removeEntries(int options, bool ignoreCase, const StringArray& words)
{
    beginRemove(nullptr, options);
    resetPath(&removeState.path, &removeState.pathCapacity);
    bool ok = true;
    for (size_t i = 0; i < words.getSize() && !removeState.cancelled; ++i)
        if (!removeWord(words[i], options, ignoreCase))
            ok = false;
    // The result is taken before endRemove closes the file report.
    bool result = ok && !removeState.cancelled;
    endRemove();
    return result;
}
