// CopyTrees.cpp -- selections and directory trees of the explored driver
// copied onto the host, the ecp and scp commands and the explorer's whole
// copy operations.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "explore/files/CopyOperation.h"
#include "explore/files/CopyTarget.h"
#include "explore/files/FileMessages.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Allocation.h"
#include "foundation/JoinPath.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/Wildcard.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

namespace {

// Directories met while reading a selection or a directory, copied only after that reading ends;
// each element owns its name and shortName strings until freeDirectories releases them.
typedef BasicArray<T_DirectoryToCopy, T_DirectoryToCopy const> T_DirectoriesToCopy;

// Linear search of the identifier stack: an identifier already on it means the directory is being
// copied further up, so entering it again would loop through a link.
bool onStack(const T_IdentifierStack& stack, uint64_t identifier)
{
    for (size_t i = 0; i < stack.getSize(); ++i)
        if (stack[i] == identifier)
            return true;
    return false;
}

// Drops identifiers from the top until size remain; with size already reached it does nothing, so
// callers restore the depth they saved on entry whatever happened in between.
void popTo(T_IdentifierStack& stack, size_t size)
{
    while (stack.getSize() > size)
        stack.remove(stack.getSize() - 1);
}

// The new directory that a selection of several entries is copied into.
bool makeTargetDirectory(const char* path)
{
    // The capability is tested first so that a host without directory creation gets the
    // missing-directory message rather than a failed creation.
    if (!(IO_Wrapper::getCapabilities(path) & kCapMakeDirectory))
        return reportNamed(messageText(msgFilesDirectoryMissing), path);
    if (!IO_Wrapper::makeDirectory(path, nullptr))
        return reportWrapperError(messageText(msgFilesMakeDirectory), path);
    return true;
}

// Whether a host directory holds nothing but "." and ".."; false when it
// cannot be read to its end.
bool isEmptyHostDirectory(const char* path)
{
    // A directory that cannot be opened counts as not empty, so a caller that removes empty
    // directories leaves it alone.
    IO_Dir* directory = IO_Wrapper::openDirectory(path);
    if (directory == nullptr)
        return false;
    IO_Driver* driver = directory->driver;
    // The error is cleared first so that errorCode after the loop tells whether the iterator
    // stopped on an error rather than at the end.
    driver->clearError();
    IO_DirIterator* iterator = directory->openIterator();
    bool empty = iterator != nullptr;
    IO_DirEntry* entry = nullptr;
    // The loop stops at the first name other than "." or "..", which makes the result false.
    while (empty && (entry = iterator->next()) != nullptr) {
        empty = isDotName(entry->name);
        delete entry;
    }
    if (driver->errorCode != 0)
        empty = false;
    delete iterator;
    IO_Wrapper::closeDirectory(&directory);
    return empty;
}

// The array is emptied after its strings are freed, so a second call finds nothing and frees
// nothing twice.
void freeDirectories(T_DirectoriesToCopy& directories)
{
    for (size_t i = 0; i < directories.getSize(); ++i) {
        free(directories[i].name);
        free(directories[i].shortName);
    }
    directories.removeAll();
}

// One entry met in a selection or a tree; directories are stacked when
// stackDirectories, to be copied after the reading.
bool copyEntry(const IO_DirEntry* entry, const char* shortName, bool stackDirectories,
               T_DirectoriesToCopy& directories, const char* renameTarget)
{
    // Counting rule: every entry was added to the files to do, so each one, including a directory,
    // must end as a file done; a directory also becomes a directory to do, counted done by
    // copyDirectoryTree.
    UserInterface* ui = currentUserInterface;
    // Names come from the image: "." and ".." are never copied, whatever
    // type a damaged directory gives them.
    if (isDotName(entry->name)) {
        // A dot entry of directory type counts as done here, since it was counted among the
        // entries to do but is never copied.
        if (entry->type == IO_DirEntry::kFileDirectory && ui != nullptr)
            ui->addFileDone();
        return true;
    }
    switch (entry->type) {
    case IO_DirEntry::kFileDirectory:
        if (ui != nullptr)
            ui->addFileDone();
        if (ui != nullptr)
            ui->addDirectoryToDo();
        // When not stacking (a non-recursive or append copy) the directory is counted but not
        // copied.
        if (stackDirectories) {
            // Identifier, name and rights are copied out because the caller deletes the entry
            // right after this call; both strings are duplicated and owned by the array.
            T_DirectoryToCopy directory = { entry->identifier, duplicateString(entry->name),
                                            entry->rights,
                                            shortName != nullptr ? duplicateString(shortName)
                                                                 : nullptr };
            directories.add(directory);
        }
        return true;
    case IO_DirEntry::kFileRegular:
        return copyEntryToHost(entry, shortName, renameTarget);
    case IO_DirEntry::kFileSymLink:
    case IO_DirEntry::kFileBlockDevice:
    case IO_DirEntry::kFileCharDevice:
    case IO_DirEntry::kFileFifo:
    case IO_DirEntry::kFileSocket:
        // In append mode links, devices, fifos and sockets are skipped but still counted done, so
        // the counts still meet.
        if (copyState.append) {
            if (ui != nullptr)
                ui->addFileDone();
            return true;
        }
        return copyEntryToHost(entry, shortName, renameTarget);
    // An unknown type is reported with its full source path and makes the result false.
    default: {
        char* path = joinPath(copyState.sourcePath, entry->name, false);
        reportNamed(messageText(msgFilesNotManaged), path);
        free(path);
        return false;
    }
    }
}

// Each stacked directory is copied in order, stopping early on cancel; the array is freed even
// when the loop stopped before its end.
bool copyStackedDirectories(T_DirectoriesToCopy& directories, const char* renameTarget)
{
    bool ok = true;
    for (size_t i = 0; i < directories.getSize() && !copyState.cancelled; ++i) {
        if (!copyDirectoryTree(directories[i], renameTarget))
            ok = false;
        confirmCancel(&copyState.cancelled);
    }
    freeDirectories(directories);
    return ok;
}

// Clears the read-only flag of a host directory; the old rights come back
// owned in *saved.
bool makeHostWritable(const char* path, const char* shownPath, IO_FileRights** saved)
{
    *saved = IO_Wrapper::getRights(path);
    // No rights read, or the writable ones refused, both end in the same report, and *saved is
    // then null so the caller has nothing to restore or free.
    if (*saved != nullptr) {
        // On success *saved keeps the former rights, owned by the caller, who restores or deletes
        // them.
        IO_FileRights writable = **saved;
        writable.setReadOnly(false);
        if (IO_Wrapper::setRights(path, &writable))
            return true;
    }
    reportWrapperError(messageText(msgFilesRights), shownPath);
    delete *saved;
    *saved = nullptr;
    return false;
}

// Makes the directory a tree copy enters unless it exists.
bool makeMissingDirectory(CopyTarget* place, const char* hostName, const char* shortName,
                          unsigned capabilities)
{
    // When askAgainUnlessMissing returns true, existence is checked a second time before deciding
    // to create the directory.
    bool exists = place->checkAccess(hostName, kAccessDirectory);
    if (place->askAgainUnlessMissing(exists))
        exists = place->checkAccess(hostName, kAccessDirectory);
    if (exists)
        return true;
    // destinationPath already ends with hostName, so the message names the directory itself.
    if (!(capabilities & kCapMakeDirectory))
        return reportNamed(messageText(msgFilesDirectoryMissing), copyState.destinationPath);
    if (!place->makeDirectory(hostName, shortName))
        return place->reportError(messageText(msgFilesMakeDirectory), copyState.destinationPath);
    return true;
}

// True when the copy must stop. A source with long names going to a destination without them is
// checked first; only otherwise are DOS-attribute names checked. A refuse flag stops at once; an
// accept flag skips the question; without a user interface, or when the question is refused, the
// copy stops; a yes sets the accept flag in *options so later calls with the same options do not
// ask again.
bool longNamesRefused(Driver* driver, IO_Driver* destination, int* options)
{
    UserInterface* ui = currentUserInterface;
    if (driver->longNames && !destination->longNames) {
        if (*options & kCopyRefuseLongNames)
            return true;
        if (!(*options & kCopyShortNames)) {
            if (ui == nullptr || !ui->askQuestion(messageText(msgFilesWarningTitle),
                                                  messageText(msgFilesLongNames), nullptr, false))
                return true;
            *options |= kCopyShortNames;
        }
    } else if (driver->usesDosAttributes() && !destination->usesDosAttributes()) {
        if (*options & kCopyRefuseUtf16)
            return true;
        if (!(*options & kCopyAcceptAscii)) {
            if (ui == nullptr || !ui->askQuestion(messageText(msgFilesWarningTitle),
                                                  messageText(msgFilesUtf16Names), nullptr, false))
                return true;
            *options |= kCopyAcceptAscii;
        }
    }
    return false;
}

}  // namespace

bool copyDirectoryTree(const T_DirectoryToCopy& directory, const char* renameTarget)
{
    Driver* driver = copyState.driver;
    UserInterface* ui = currentUserInterface;
    // The source path grows here and is cut back at done, so every exit leaves it as it was.
    appendPathComponent(&copyState.sourcePath, &copyState.sourceCapacity, directory.name);
    // Both stack depths are saved so that popTo at done undoes whatever this call pushed,
    // whichever goto was taken.
    size_t sourceDepth = copyState.sourceDirectories.getSize();
    size_t destinationDepth = copyState.destinationDirectories.getSize();
    // The destination path is restored at done by copying this saved prefix back into its buffer.
    char* savedDestination = copyState.destinationPath != nullptr
                                 ? duplicateString(copyState.destinationPath) : nullptr;
    // The checked driver of the parent level is restored at done, since checkCopyDirectory below
    // may change it for this level.
    IO_Driver* parentChecked = copyState.checkedDriver;
    bool ok = false;
    Repertoire_Driver* source = nullptr;
    IO_Dir* target = nullptr;
    char* hostName = nullptr;
    char* parent = nullptr;
    bool entered = false;
    CopyTarget place(parentChecked);
    unsigned capabilities = place.getCapabilities();
    // The directory is already being copied on this path, as a source or a destination: copying it
    // would recurse through a link without end.
    if (onStack(copyState.sourceDirectories, directory.identifier)
        || onStack(copyState.destinationDirectories, directory.identifier)) {
        reportNamed(messageText(msgFilesRecursiveLink), copyState.sourcePath);
        goto done;
    }
    // Pushed before the directory is opened; popTo at done removes it on every path.
    copyState.sourceDirectories.add(directory.identifier);
    source = driver->openDirectoryById(directory.identifier);
    if (source == nullptr) {
        reportDriverError(driver, messageText(msgFilesEnterDirectory), copyState.sourcePath);
        goto done;
    }
    hostName = makeUniqueShortName(directory.name, directory.shortName, renameTarget);
    if (hostName == nullptr)
        goto done;
    appendPathComponent(&copyState.destinationPath, &copyState.destinationCapacity, hostName);
    // The short name is handed to the directory creation only when no rename target applies.
    if (!makeMissingDirectory(&place, hostName,
                              renameTarget == nullptr ? directory.shortName : nullptr,
                              capabilities))
        goto done;
    target = place.openDirectory(hostName);
    if (target == nullptr) {
        place.reportError(messageText(msgFilesEnterDirectory), copyState.destinationPath);
        goto done;
    }
    // The destination stack holds entries only when copySelectedEntries found its target on the
    // source's own driver; only then can a host directory also be a source one, so only then is it
    // checked and pushed.
    if (copyState.destinationDirectories.getSize() > 0) {
        uint64_t identifier = target->getIdentifier();
        if (onStack(copyState.sourceDirectories, identifier)
            || onStack(copyState.destinationDirectories, identifier)) {
            reportNamed(messageText(msgFilesRecursiveLink), copyState.sourcePath);
            goto done;
        }
        copyState.destinationDirectories.add(identifier);
    }
    // An unwritable directory is entered only after the overwrite question agrees; its read-only
    // flag is then cleared and the former rights dropped, since the source's rights are set at the
    // end anyway.
    if (!place.checkAccess(hostName, kAccessWrite)) {
        if (!askOverwrite(messageText(msgFilesOverwriteSpecial), messageText(msgFilesOverwrite),
                          copyState.destinationPath, true, &copyState.overwriteAllReadOnly,
                          &copyState.overwriteAll, &copyState.overwriteNoneReadOnly,
                          &copyState.overwriteNone, &copyState.cancelled)) {
            goto done;
        }
        if (capabilities & kCapModify) {
            IO_FileRights* old = nullptr;
            bool writable = makeHostWritable(hostName, copyState.destinationPath, &old);
            delete old;
            if (!writable) {
                    goto done;
            }
        }
    }
    // The current directory is kept so that both the normal exit and done can change back to it.
    parent = place.getCurrentDirectory();
    if (parent == nullptr || !place.changeDirectory(hostName)) {
        place.reportError(messageText(msgFilesEnterDirectory), copyState.destinationPath);
        goto done;
    }
    entered = true;
    // A directory made here lies on the checked one's device.
    if (place.isDirect())
        copyState.checkedDriver = parentChecked;
    else
        checkCopyDirectory();
    // Every entry read below, "." and ".." included, must end as a file done.
    if (ui != nullptr)
        ui->addFilesToDo((size_t)source->countEntries());
    {
        // Subdirectories are collected here and copied only after this directory's iterator,
        // source and target are closed, so these handles are not held open across the recursion.
        T_DirectoriesToCopy directories;
        ok = true;
        driver->clearError();
        IO_DirIterator* iterator = source->openIterator();
        IO_DirEntry* entry = nullptr;
        while (!copyState.cancelled && iterator != nullptr
               && (entry = iterator->next()) != nullptr) {
            char* shortName = source->getShortName(entry);
            // No rename target below the top level: nested entries keep their own names.
            if (!copyEntry(entry, shortName, true, directories, nullptr))
                ok = false;
            free(shortName);
            delete entry;
            confirmCancel(&copyState.cancelled);
        }
        // A read error is reported unless the copy was cancelled; ok takes the report's result.
        if (!copyState.cancelled && driver->errorCode != 0)
            ok = reportDriverError(driver, messageText(msgFilesNotFullyAnalyzed),
                                   copyState.sourcePath);
        delete iterator;
        closeDriverDirectoryWithReport(driver, &source, copyState.sourcePath, &copyState.cancelled);
        closeDirectoryWithReport(&target, copyState.destinationPath, &copyState.cancelled);
        if (!copyStackedDirectories(directories, nullptr))
            ok = false;
    }
    // When cancelled, leaving the directory is left to done, where entered is still set.
    if (!copyState.cancelled) {
        if (ui != nullptr)
            ui->addDirectoryDone();
        // Failing to return to the parent cancels the whole copy, since every later relative name
        // would land in this directory.
        if (!place.changeDirectory(parent)) {
            place.reportError(messageText(msgFilesLeaveDirectory), copyState.destinationPath);
            copyState.cancelled = true;
        }
        entered = false;
    }
    // Rights are set only after the contents are written, so a read-only source directory does not
    // block its own entries.
    if (!copyState.cancelled && (capabilities & kCapModify)
        && !place.setRights(hostName, &directory.rights))
        ok = place.reportError(messageText(msgFilesRights), copyState.destinationPath);
// Cleanup shared by success and every early exit.
done:
    if (entered)
        place.changeDirectory(parent);
    copyState.checkedDriver = parentChecked;
    closeDriverDirectoryWithReport(driver, &source, copyState.sourcePath, &copyState.cancelled);
    closeDirectoryWithReport(&target, copyState.destinationPath, &copyState.cancelled);
    popTo(copyState.sourceDirectories, sourceDepth);
    popTo(copyState.destinationDirectories, destinationDepth);
    removePathComponent(copyState.sourcePath, directory.name);
    if (savedDestination != nullptr)
        strcpy(copyState.destinationPath, savedDestination);
    free(savedDestination);
    free(parent);
    free(hostName);
    // A cancel anywhere makes the result false even when this directory's own work succeeded.
    return ok && !copyState.cancelled;
}

bool copySelectedEntries(const char* sourceDirectoryPath, Repertoire_Driver* sourceDirectory,
                         const StringArray& names, const char* destinationPath, int* options,
                         bool renameAllowed)
{
    Driver* driver = copyState.driver;
    UserInterface* ui = currentUserInterface;
    // The top-level entry point: both loop stacks start empty.
    copyState.sourceDirectories.removeAll();
    copyState.destinationDirectories.removeAll();
    if (ui != nullptr)
        ui->addFilesToDo(names.getSize());

    // The copy works by changing into the target, so both the host's and the destination driver's
    // current directories are saved to be restored at done.
    char* hostCurrent = IO_Wrapper::getCurrentDirectory();
    IO_Driver* destinationDriver = IO_Wrapper::getDriverForPath(destinationPath, nullptr);
    char* destinationCurrent = destinationDriver != nullptr
                                   ? destinationDriver->getCurrentDirectory() : nullptr;
    // Without both current directories nothing is done; the report names no path.
    if (hostCurrent == nullptr || destinationCurrent == nullptr) {
        free(hostCurrent);
        free(destinationCurrent);
        return reportNamed(messageText(msgFilesNoCurrentDirectory), "");
    }
    bool ok = false;
    bool ownSource = false;
    IO_Dir* target = nullptr;
    char* targetPath = nullptr;
    char* renameTarget = nullptr;
    IO_FileRights* targetRights = nullptr;
    bool moved = false;
    bool madeTarget = false;
    bool isDirectory = false;
    T_DirectoriesToCopy directories;
    if (longNamesRefused(driver, destinationDriver, options))
        goto done;
    // With no directory given it is opened here and, through ownSource, closed here.
    if (sourceDirectory == nullptr) {
        sourceDirectory = static_cast<Repertoire_Driver*>(driver->openDirectory(sourceDirectoryPath));
        if (sourceDirectory == nullptr) {
            reportDriverError(driver, messageText(msgFilesEnterDirectory), sourceDirectoryPath);
            goto done;
        }
        ownSource = true;
    }
    // The source directory is pushed so that a target lying inside it is caught as a loop.
    copyState.sourceDirectories.add(sourceDirectory->getIdentifier());

    // An existing directory receives the entries under their own names; otherwise the
    // destination's last component becomes the rename target and the rest the directory.
    isDirectory = IO_Wrapper::checkAccess(destinationPath, kAccessDirectory);
    if (isDirectory) {
        targetPath = duplicateString(destinationPath);
    } else {
        bool trailingSlash = false;
        targetPath = IO_Wrapper::splitPath(destinationPath, &renameTarget, &trailingSlash);
        // A trailing slash or an empty last component gives no rename target.
        if (trailingSlash || (renameTarget != nullptr && renameTarget[0] == '\0')) {
            free(renameTarget);
            renameTarget = nullptr;
        }
        // Several entries under one new name would each replace the last:
        // outside append mode the name becomes a new directory that
        // receives them under their own names.
        if (renameTarget != nullptr && !renameAllowed && !copyState.append) {
            char* newDirectory = joinPath(targetPath, renameTarget, false);
            free(renameTarget);
            renameTarget = nullptr;
            free(targetPath);
            targetPath = newDirectory;
            // The directory is made only when missing; madeTarget lets done remove it if nothing
            // ended in it.
            if (!IO_Wrapper::checkAccess(targetPath, kAccessDirectory)) {
                if (!makeTargetDirectory(targetPath))
                    goto done;
                madeTarget = true;
            }
        }
    }
    target = IO_Wrapper::openDirectory(targetPath);
    if (target == nullptr) {
        reportNamed(messageText(msgFilesDirectoryMissing), targetPath);
        goto done;
    }
    // Identifiers are compared only within the source driver. The loop check is skipped when an
    // entry is renamed into a destination that is not a directory.
    if (target->driver == driver) {
        uint64_t identifier = target->getIdentifier();
        if (!(renameAllowed && !isDirectory)
            && onStack(copyState.sourceDirectories, identifier)) {
            reportNamed(messageText(msgFilesRecursiveLink), targetPath);
            goto done;
        }
        copyState.destinationDirectories.add(identifier);
    }
    // A read-only target is made writable only when its rights can be modified; targetRights keeps
    // the former rights, restored at done.
    if (!IO_Wrapper::checkAccess(targetPath, kAccessWrite)
        && (IO_Wrapper::getCapabilities(targetPath) & kCapModify)
        && !makeHostWritable(targetPath, targetPath, &targetRights))
        goto done;
    if (!IO_Wrapper::changeDirectory(targetPath)) {
        reportWrapperError(messageText(msgFilesEnterDirectory), targetPath);
        goto done;
    }
    // From here done must restore both saved current directories.
    moved = true;
    checkCopyDirectory();
    free(copyState.destinationDirectory);
    copyState.destinationDirectory = IO_Wrapper::getCurrentDirectory();
    // Both paths start again empty, relative to the directories just entered.
    resetPath(&copyState.sourcePath, &copyState.sourceCapacity);
    resetPath(&copyState.destinationPath, &copyState.destinationCapacity);

    ok = true;
    for (size_t i = 0; i < names.getSize() && !copyState.cancelled; ++i) {
        IO_DirEntry* entry = sourceDirectory->findEntry(names[i]);
        if (entry == nullptr) {
            // A name not found is reported and the others are still copied.
            ok = reportDriverError(driver, messageText(msgFilesOpen), names[i]);
        } else {
            char* shortName = sourceDirectory->getShortName(entry);
            // Directories are stacked only in a recursive copy outside append mode.
            bool stack = (*options & kCopyRecursive) && !copyState.append;
            if (!copyEntry(entry, shortName, stack, directories, renameTarget))
                ok = false;
            free(shortName);
            delete entry;
        }
        confirmCancel(&copyState.cancelled);
    }
    // Source and target are closed before the stacked trees are copied; the same calls after done
    // cover the early exits.
    if (ownSource)
        closeDriverDirectoryWithReport(driver, &sourceDirectory, sourceDirectoryPath,
                                       &copyState.cancelled);
    closeDirectoryWithReport(&target, targetPath, &copyState.cancelled);
    // The rename target reaches the top-level trees, whose own names it can change.
    if (!copyStackedDirectories(directories, renameTarget))
        ok = false;
done:
    // Frees what an early exit left stacked; after a full run the array is already empty.
    freeDirectories(directories);
    if (ownSource)
        closeDriverDirectoryWithReport(driver, &sourceDirectory, sourceDirectoryPath,
                                       &copyState.cancelled);
    closeDirectoryWithReport(&target, targetPath, &copyState.cancelled);
    // The former rights are put back unless cancelled, and freed either way.
    if (targetRights != nullptr) {
        if (!copyState.cancelled && !IO_Wrapper::setRights(targetPath, targetRights))
            ok = reportWrapperError(messageText(msgFilesRights), targetPath);
        delete targetRights;
    }
    // The destination driver's directory is restored before the host's; either failure cancels the
    // copy.
    if (moved) {
        if (!destinationDriver->changeDirectory(destinationCurrent)) {
            ok = reportDriverError(destinationDriver, messageText(msgFilesEnterDirectory),
                                   destinationCurrent);
            copyState.cancelled = true;
        }
        if (!IO_Wrapper::changeDirectory(hostCurrent)) {
            ok = reportWrapperError(messageText(msgFilesEnterDirectory), hostCurrent);
            copyState.cancelled = true;
            madeTarget = false;   // its relative path no longer names it
        }
    }
    // A directory made for entries that were all refused, failed or
    // cancelled would stay behind empty, as if something had been copied.
    if (madeTarget && isEmptyHostDirectory(targetPath)
        && !IO_Wrapper::removeDirectory(targetPath))
        ok = reportWrapperError(messageText(msgFilesRemoveDirectory), targetPath);
    // Stacks and the checked driver are cleared so the next operation starts fresh.
    copyState.sourceDirectories.removeAll();
    copyState.destinationDirectories.removeAll();
    copyState.checkedDriver = nullptr;
    free(renameTarget);
    free(targetPath);
    free(hostCurrent);
    free(destinationCurrent);
    return ok && !copyState.cancelled;
}
