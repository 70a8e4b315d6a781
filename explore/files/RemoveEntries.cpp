// RemoveEntries.cpp -- removal on the explored driver: erm, a selection of
// one directory, and whole trees.
#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/files/RemoveOperation.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Allocation.h"
#include "foundation/JoinPath.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/Wildcard.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IoCodes.h"

// The single removal state, meaningful only between beginRemove and endRemove. Every function of
// both removal files reads it.
RemoveOperation removeState;

namespace {

// These types are removed with removeFile. Directories go through removeDirectoryTree, and any
// other type is reported as not managed.
bool isRemovableFileType(IO_DirEntry::T_FileType type)
{
    return type == IO_DirEntry::kFileRegular || type == IO_DirEntry::kFileSymLink
           || type == IO_DirEntry::kFileBlockDevice || type == IO_DirEntry::kFileCharDevice
           || type == IO_DirEntry::kFileFifo || type == IO_DirEntry::kFileSocket;
}

// The owned names are freed and the array emptied. A second call on the same array finds it empty
// and frees nothing.
void freeEntries(T_EntriesToRemove& entries)
{
    for (size_t i = 0; i < entries.getSize(); ++i)
        free(entries[i].name);
    entries.removeAll();
}

// Cuts the identifier stack back to size entries. This restores it after a subtree, on every exit
// path.
void popTo(T_IdentifierStack& stack, size_t size)
{
    while (stack.getSize() > size)
        stack.remove(stack.getSize() - 1);
}

// A linear scan; finding identifier means that directory is already being walked above the current
// one.
bool onStack(const T_IdentifierStack& stack, uint64_t identifier)
{
    for (size_t i = 0; i < stack.getSize(); ++i)
        if (stack[i] == identifier)
            return true;
    return false;
}

// The question for one entry of the current driver directory; special
// entries lose their read-only, system and hidden flags on Yes.
bool askRemoval(const IO_DirEntry* entry, bool* failed)
{
    *failed = false;
    // The shown path is removeState.path plus the name, which is relative to the directory the
    // removal started in.
    char* shown = joinPath(removeState.path, entry->name, false);
    bool special = isSpecialEntry(entry->rights);
    bool yes = askOverwrite(messageText(msgFilesRemoveSpecial), messageText(msgFilesRemove), shown,
                            special, &removeState.removeAllSpecial, &removeState.removeAll,
                            &removeState.keepSpecial, &removeState.removeNone,
                            &removeState.cancelled);
    if (yes && special) {
        IO_FileRights cleared = entry->rights;
        clearSpecialFlags(&cleared);
        // The rights are set by bare name, so the driver's current directory must be the entry's
        // directory. removeDirectoryTree changes into it first.
        if (!removeState.driver->setRights(entry->name, &cleared)) {
            reportDriverError(removeState.driver, messageText(msgFilesRights), shown);
            *failed = true;
            yes = false;
        }
    }
    free(shown);
    return yes;
}

// The entries of a directory being emptied, read to their end.
bool readEntries(Repertoire_Driver* directory, T_EntriesToRemove& files,
                 T_EntriesToRemove& directories)
{
    // Sorts every entry of directory into files and directories, asking about each through the
    // prepare functions. The caller removes what was collected after the directory is closed.
    Driver* driver = removeState.driver;
    UserInterface* ui = currentUserInterface;
    bool ok = true;
    driver->clearError();
    IO_DirIterator* iterator = directory->openIterator();
    IO_DirEntry* entry = nullptr;
    while (!removeState.cancelled && iterator != nullptr && (entry = iterator->next()) != nullptr) {
        if (entry->type == IO_DirEntry::kFileDirectory) {
            // removeDirectoryTree counted every entry as a file to do, so a directory entry is
            // marked done here to balance that count.
            if (ui != nullptr)
                ui->addFileDone();
            if (!prepareDirectoryRemoval(entry, &directories))
                ok = false;
        } else if (isRemovableFileType(entry->type)) {
            if (!prepareFileRemoval(entry, &files))
                ok = false;
        } else {
            char* shown = joinPath(removeState.path, entry->name, false);
            // ok takes the report's return value for entries of other types.
            ok = reportNamed(messageText(msgFilesNotManaged), shown);
            free(shown);
        }
        delete entry;
        confirmCancel(&removeState.cancelled);
    }
    // A listing error is reported only when the run was not cancelled.
    if (!removeState.cancelled && driver->errorCode != 0)
        ok = reportDriverError(driver, messageText(msgFilesNotFullyAnalyzed), removeState.path);
    delete iterator;
    return ok;
}

// Each collected subdirectory is walked and removed in turn, then the names are freed even if a
// cancel stopped the loop.
bool removeStackedDirectories(T_EntriesToRemove& directories)
{
    bool ok = true;
    for (size_t i = 0; i < directories.getSize() && !removeState.cancelled; ++i) {
        if (!removeDirectoryTree(directories[i].identifier, directories[i].name))
            ok = false;
        confirmCancel(&removeState.cancelled);
    }
    freeEntries(directories);
    return ok;
}

}  // namespace

// Resets the shared state for a run. For example, kRemoveForce|kRemoveKeepSpecial gives removeAll
// true, removeAllSpecial false and keepSpecial true. The path is not reset here; the callers reset
// it.
void beginRemove(Driver* driver, int options)
{
    removeState.driver = driver;
    removeState.cancelled = false;
    removeState.options = options;
    bool force = (options & kRemoveForce) != 0;
    bool keep = (options & kRemoveKeepSpecial) != 0;
    removeState.removeAll = force;
    removeState.removeNone = false;
    removeState.removeAllSpecial = force && !keep;
    removeState.keepSpecial = keep;
    removeState.directories.removeAll();
    if (currentUserInterface != nullptr)
        currentUserInterface->openFileReport(false, (options & kRemoveVerbose) != 0,
                                             (options & kRemovePaged) != 0);
}

// Closes the report, reporting success unless cancelled, and frees the paths. The driver is
// cleared, and cancelled is left as it was.
void endRemove()
{
    if (currentUserInterface != nullptr)
        currentUserInterface->closeFileReport(!removeState.cancelled);
    removeState.driver = nullptr;
    free(removeState.path);
    free(removeState.currentDirectory);
    removeState.path = nullptr;
    removeState.currentDirectory = nullptr;
    removeState.pathCapacity = 0;
    removeState.directories.removeAll();
}

// The name is pushed onto removeState.path only for reporting. The removal itself goes by name in
// the driver's current directory.
bool removeFileOnDriver(const char* name)
{
    Driver* driver = removeState.driver;
    UserInterface* ui = currentUserInterface;
    appendPathComponent(&removeState.path, &removeState.pathCapacity, name);
    if (ui != nullptr)
        ui->reportFile(removeState.path, nullptr);
    bool ok = driver->removeFile(name);
    if (ok) {
        if (ui != nullptr)
            ui->addFileDone();
    } else {
        reportDriverError(driver, messageText(msgFilesRemoveFile), removeState.path);
    }
    removePathComponent(removeState.path, name);
    return ok;
}

// A No answer returns true and is not a failure; only a failed rights change returns false. Dot
// names are skipped as successes.
bool prepareFileRemoval(const IO_DirEntry* entry, T_EntriesToRemove* stack)
{
    if (isDotName(entry->name))
        return true;
    bool failed = false;
    if (!askRemoval(entry, &failed))
        return !failed;
    // Drivers over supports (0x800) let entries go while their directory is
    // read; others get the files once the reading is over.
    if (stack != nullptr && !(removeState.driver->getCapabilities() & kCapFilesystem)) {
        // The name is duplicated because the caller deletes entry. freeEntries frees the copy.
        T_EntryToRemove later = { entry->identifier, duplicateString(entry->name) };
        stack->add(later);
        return true;
    }
    return removeFileOnDriver(entry->name);
}

// Directories are never removed here. After a Yes they are always pushed for later, so stack must
// not be null.
bool prepareDirectoryRemoval(const IO_DirEntry* entry, T_EntriesToRemove* stack)
{
    if (isDotName(entry->name))
        return true;
    if (currentUserInterface != nullptr)
        currentUserInterface->addDirectoryToDo();
    bool failed = false;
    if (!askRemoval(entry, &failed))
        return !failed;
    T_EntryToRemove later = { entry->identifier, duplicateString(entry->name) };
    stack->add(later);
    return true;
}

// Removes one directory of the current driver directory. With kRemoveRecursive it first enters the
// directory by identifier, reads all entries, closes it, removes the files, recurses into the
// subdirectories and changes back. Then the directory itself is removed by name.
bool removeDirectoryTree(uint64_t identifier, const char* name)
{
    Driver* driver = removeState.driver;
    UserInterface* ui = currentUserInterface;
    appendPathComponent(&removeState.path, &removeState.pathCapacity, name);
    // A directory whose identifier is already on the stack is reached through a link loop. It is
    // reported and left in place.
    if (onStack(removeState.directories, identifier)) {
        reportNamed(messageText(msgFilesRecursiveLink), removeState.path);
        removePathComponent(removeState.path, name);
        return false;
    }
    bool ok = true;
    if (removeState.options & kRemoveRecursive) {
        // The depth is recorded before the push, so popTo restores the stack on every path.
        size_t depth = removeState.directories.getSize();
        removeState.directories.add(identifier);
        char* parent = driver->getCurrentDirectory();
        Repertoire_Driver* directory = driver->openDirectoryById(identifier);
        // The parent path is saved before changing in, so the walk can return to it by path.
        if (parent == nullptr || directory == nullptr || !driver->changeDirectory(name)) {
            ok = reportDriverError(driver, messageText(msgFilesEnterDirectory), removeState.path);
            closeDriverDirectoryWithReport(driver, &directory, removeState.path,
                                           &removeState.cancelled);
        } else {
            if (ui != nullptr)
                ui->addFilesToDo((size_t)directory->countEntries());
            T_EntriesToRemove files;
            T_EntriesToRemove directories;
            ok = readEntries(directory, files, directories);
            // The directory is closed before anything in it is removed.
            closeDriverDirectoryWithReport(driver, &directory, removeState.path,
                                           &removeState.cancelled);
            for (size_t i = 0; i < files.getSize() && !removeState.cancelled; ++i) {
                if (!removeFileOnDriver(files[i].name))
                    ok = false;
                confirmCancel(&removeState.cancelled);
            }
            freeEntries(files);
            if (!removeStackedDirectories(directories))
                ok = false;
            freeEntries(directories);
            // Failing to get back cancels the whole run, since later removals by name would act in
            // the wrong directory.
            if (!driver->changeDirectory(parent)) {
                ok = reportDriverError(driver, messageText(msgFilesLeaveDirectory),
                                       removeState.path);
                removeState.cancelled = true;
            }
        }
        free(parent);
        popTo(removeState.directories, depth);
    }
    // After a cancel the directory itself is not removed.
    if (!removeState.cancelled) {
        if (ui != nullptr)
            ui->reportFile(removeState.path, nullptr);
        if (driver->removeDirectory(name)) {
            if (ui != nullptr)
                ui->addDirectoryDone();
        } else {
            ok = reportDriverError(driver, messageText(msgFilesRemoveDirectory), removeState.path);
        }
    }
    removePathComponent(removeState.path, name);
    return ok && !removeState.cancelled;
}

// Removes the given names of directoryPath. If directory is null, it is opened here and closed
// again. Files are removed as they are met; directories are collected and walked after the loop.
bool removeSelectedEntries(const char* directoryPath, Repertoire_Driver* directory,
                           const StringArray& names)
{
    Driver* driver = removeState.driver;
    UserInterface* ui = currentUserInterface;
    removeState.directories.removeAll();
    if (ui != nullptr)
        ui->addFilesToDo(names.getSize());
    // An early return happens before saved is allocated, so there is nothing to free.
    if (!(driver->getCapabilities() & kCapRemove))
        return reportNamed(messageText(msgFilesRemoveNotSupported), "");
    char* saved = driver->getCurrentDirectory();
    if (saved == nullptr)
        return reportNamed(messageText(msgFilesNoCurrentDirectory), "");
    bool ok = false;
    bool ownDirectory = false;
    bool moved = false;
    IO_FileRights* oldRights = nullptr;
    T_EntriesToRemove directories;
    Repertoire_Driver* current = nullptr;
    if (directory == nullptr) {
        directory = static_cast<Repertoire_Driver*>(driver->openDirectory(directoryPath));
        if (directory == nullptr) {
            reportDriverError(driver, messageText(msgFilesEnterDirectory), directoryPath);
            goto done;
        }
        ownDirectory = true;
    }
    // The current directory is opened only for its identifier. Seeding the stack with it and the
    // target catches links back to either.
    current = static_cast<Repertoire_Driver*>(driver->openDirectory(saved));
    if (current != nullptr) {
        removeState.directories.add(current->getIdentifier());
        driver->closeDriverDirectory(&current);
    }
    removeState.directories.add(directory->getIdentifier());
    // The same temporary writable rights as the host removal, restored at done.
    if (!driver->checkAccess(directoryPath, kAccessWrite)) {
        oldRights = driver->getRights(directoryPath);
        IO_FileRights writable;
        if (oldRights != nullptr) {
            writable = *oldRights;
            writable.setReadOnly(false);
        }
        if (oldRights == nullptr || !driver->setRights(directoryPath, &writable)) {
            reportDriverError(driver, messageText(msgFilesRights), directoryPath);
            delete oldRights;
            oldRights = nullptr;
            goto done;
        }
    }
    if (!driver->changeDirectory(directoryPath)) {
        reportDriverError(driver, messageText(msgFilesEnterDirectory), directoryPath);
        goto done;
    }
    // moved tells done that the driver must be taken back to saved.
    moved = true;
    free(removeState.currentDirectory);
    removeState.currentDirectory = driver->getCurrentDirectory();
    // With the path reset, reported paths are relative to directoryPath.
    resetPath(&removeState.path, &removeState.pathCapacity);
    ok = true;
    for (size_t i = 0; i < names.getSize() && !removeState.cancelled; ++i) {
        IO_DirEntry* entry = directory->findEntry(names[i]);
        if (entry == nullptr) {
            // A name that is not found makes ok the report's return value and moves on to the next
            // name.
            ok = reportDriverError(driver, messageText(msgFilesOpen), names[i]);
        } else if (entry->type == IO_DirEntry::kFileDirectory) {
            if (ui != nullptr)
                ui->addFileDone();
            if (!prepareDirectoryRemoval(entry, &directories))
                ok = false;
        } else if (isRemovableFileType(entry->type)) {
            // No stack is given, so a file is removed as soon as it is answered Yes.
            if (!prepareFileRemoval(entry, nullptr))
                ok = false;
        } else {
            ok = reportNamed(messageText(msgFilesNotManaged), names[i]);
        }
        delete entry;
        confirmCancel(&removeState.cancelled);
    }
    if (ownDirectory)
        closeDriverDirectoryWithReport(driver, &directory, directoryPath, &removeState.cancelled);
    if (!removeStackedDirectories(directories))
        ok = false;
// Every error goto arrives here with ok still false.
done:
    freeEntries(directories);
    if (ownDirectory)
        closeDriverDirectoryWithReport(driver, &directory, directoryPath, &removeState.cancelled);
    if (moved && !driver->changeDirectory(saved)) {
        ok = reportDriverError(driver, messageText(msgFilesEnterDirectory), saved);
        removeState.cancelled = true;
    }
    if (oldRights != nullptr) {
        // Rights are restored only without a cancel and when the driver reports kCapModify.
        if (!removeState.cancelled && (driver->getCapabilities() & kCapModify)
            && !driver->setRights(directoryPath, oldRights))
            ok = reportDriverError(driver, messageText(msgFilesRights), directoryPath);
        delete oldRights;
    }
    removeState.directories.removeAll();
    free(saved);
    return ok && !removeState.cancelled;
}

// Each word is resolved into a directory, its parent path and a pattern. The matching names are
// then removed through removeSelectedEntries, which keeps the resolved directory open.
bool removeFromDriver(Driver* driver, int options, bool ignoreCase, const StringArray& words)
{
    beginRemove(driver, options);
    bool ok = true;
    for (size_t i = 0; i < words.getSize() && !removeState.cancelled; ++i) {
        const char* word = words[i];
        char* parent = nullptr;
        char* pattern = nullptr;
        bool trailingSlash = false;
        Repertoire_Driver* directory = driver->resolvePath(word, &parent, &pattern, &trailingSlash);
        // A word that cannot be resolved is reported, and the loop goes on to the next word.
        if (directory == nullptr) {
            ok = reportDriverError(driver, messageText(msgFilesEnterDirectory), word);
            free(parent);
            free(pattern);
            continue;
        }
        StringArray names;
        if (!collectMatchingNames(driver, directory, word, pattern, trailingSlash,
                                  (options & kRemoveRecursive) != 0, ignoreCase, &names))
            ok = false;
        if (names.getSize() > 0) {
            if (!removeSelectedEntries(parent, directory, names))
                ok = false;
        } else if (!(options & kRemoveForce)) {
            ok = reportNamed(messageText(msgFilesNotExist), word);
        }
        closeDriverDirectoryWithReport(driver, &directory, parent, &removeState.cancelled);
        free(parent);
        free(pattern);
    }
    bool result = ok && !removeState.cancelled;
    endRemove();
    return result;
}

// The explorer's call. directory comes from the caller, so removeSelectedEntries does not close it
// when it is non-null.
bool removeEntriesOperation(Driver* driver, const char* directoryPath,
                            Repertoire_Driver* directory, const StringArray& names, int options)
{
    beginRemove(driver, options);
    bool ok = removeSelectedEntries(directoryPath, directory, names);
    endRemove();
    return ok;
}
