// CopyCommands.cpp -- ecp and scp, and the explorer window's whole copy
// operations.
#include <cstdlib>
#include <cstring>

#include "explore/files/CopyOperation.h"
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

namespace {

}  // namespace

bool copyFromDriver(Driver* driver, int options, bool ignoreCase, const StringArray& words)
{
    beginCopy(driver, options);
    // The last word is the destination and every earlier word is a source. For example, the words
    // "a b dir" give sources = 2 and destination "dir".
    size_t sources = words.getSize() - 1;
    const char* destination = words[sources];
    bool ok = true;
    for (size_t i = 0; i < sources && !copyState.cancelled; ++i) {
        const char* word = words[i];
        char* parent = nullptr;
        char* pattern = nullptr;
        bool trailingSlash = false;
        // resolvePath yields the source's directory together with allocated parent and pattern
        // strings. Both strings are freed on every pass, including the failure path that skips to
        // the next word.
        Repertoire_Driver* directory = driver->resolvePath(word, &parent, &pattern, &trailingSlash);
        if (directory == nullptr) {
            ok = reportDriverError(driver, messageText(msgFilesEnterDirectory), word);
            free(parent);
            free(pattern);
            continue;
        }
        StringArray names;
        // A failed collection clears ok, but whatever names it gathered are still copied below.
        if (!collectMatchingNames(driver, directory, word, pattern, trailingSlash,
                                  (options & kCopyRecursive) != 0, ignoreCase, &names))
            ok = false;
        if (names.getSize() == 0) {
            ok = reportNamed(messageText(msgFilesNotExist), word);
        } else {
            // A copy may take a new name only when one source word without wildcards names exactly
            // one entry, or in append mode. With "*.txt" matching a single file, no rename is
            // allowed.
            bool renameAllowed = (names.getSize() == 1 && sources == 1 && !hasWildcard(word))
                                 || copyState.append;
            // options goes by address, so a change made by copySelectedEntries carries over to the
            // later source words.
            if (!copySelectedEntries(parent, directory, names, destination, &options,
                                     renameAllowed))
                ok = false;
        }
        // The source directory is closed whether or not the copy succeeded. The close can set
        // copyState.cancelled, which stops the loop.
        closeDriverDirectoryWithReport(driver, &directory, parent, &copyState.cancelled);
        free(parent);
        free(pattern);
    }
    // The result is taken before endCopy releases the shared copy state.
    bool result = ok && !copyState.cancelled;
    endCopy();
    return result;
}

// Sources here are host paths read through IO_Wrapper, and each matching file goes through
// copyFile to the destination on the explored driver.
bool copyToDriver(Driver* driver, int options, bool ignoreCase, const StringArray& words)
{
    beginCopy(driver, options);
    size_t sources = words.getSize() - 1;
    const char* destination = words[sources];
    bool ok = true;
    for (size_t i = 0; i < sources && !copyState.cancelled; ++i) {
        const char* word = words[i];
        char* pattern = nullptr;
        // splitPath returns the directory part and stores the last component in pattern; both are
        // allocated and freed at the end of each pass.
        char* directoryPath = IO_Wrapper::splitPath(word, &pattern, nullptr);
        IO_Dir* directory = IO_Wrapper::openDirectory(directoryPath);
        if (directory == nullptr) {
            ok = reportWrapperError(messageText(msgFilesEnterDirectory), directoryPath);
            free(directoryPath);
            free(pattern);
            continue;
        }
        StringArray names;
        IO_Driver* hostDriver = directory->driver;
        // The error is cleared first, so errorCode after the loop reflects the listing alone.
        hostDriver->clearError();
        IO_DirIterator* iterator = directory->openIterator();
        IO_DirEntry* entry = nullptr;
        while (iterator != nullptr && (entry = iterator->next()) != nullptr) {
            // Directories are skipped, so this direction never copies recursively.
            if (entry->type != IO_DirEntry::kFileDirectory
                && matchWildcard(entry->name, pattern, ignoreCase))
                names.add(entry->name);
            delete entry;
        }
        // An incomplete listing is reported, but the names already gathered are still copied.
        if (hostDriver->errorCode != 0)
            ok = reportDriverError(hostDriver, messageText(msgFilesNotFullyAnalyzed), word);
        delete iterator;
        if (names.getSize() == 0) {
            ok = reportNamed(messageText(msgFilesNotExist), word);
        } else {
            // The progress display learns the number of files before the first one is copied.
            if (currentUserInterface != nullptr)
                currentUserInterface->addFilesToDo(names.getSize());
            for (size_t n = 0; n < names.getSize() && !copyState.cancelled; ++n) {
                char* path = joinPath(directoryPath, names[n], false);
                if (!copyFile(path, destination))
                    ok = false;
                free(path);
                // Asking about cancellation after each file lets the user stop between two files.
                confirmCancel(&copyState.cancelled);
            }
        }
        closeDirectoryWithReport(&directory, directoryPath, &copyState.cancelled);
        free(directoryPath);
        free(pattern);
    }
    bool result = ok && !copyState.cancelled;
    endCopy();
    return result;
}

bool copyFileOperation(const char* sourcePath, Driver* driver, const char* destinationPath,
                       int options)
{
    beginCopy(driver, options);
    if (currentUserInterface != nullptr)
        currentUserInterface->addFilesToDo(1);
    bool ok = copyFile(sourcePath, destinationPath);
    endCopy();
    return ok;
}

bool copyEntryOperation(Driver* driver, const char* sourceDirectoryPath,
                        Repertoire_Driver* sourceDirectory, const char* name,
                        const char* destinationPath, int options)
{
    StringArray names;
    names.add(name);
    beginCopy(driver, options);
    // A single named entry may always take the destination's name, since renaming is passed as
    // true.
    bool ok = copySelectedEntries(sourceDirectoryPath, sourceDirectory, names, destinationPath,
                                  &options, true);
    endCopy();
    return ok;
}

bool copyEntriesOperation(Driver* driver, const char* sourceDirectoryPath,
                          Repertoire_Driver* sourceDirectory, const StringArray& names,
                          const char* destinationPath, int options)
{
    beginCopy(driver, options);
    // Unlike the single-entry copy, several entries may be renamed only in append mode.
    bool ok = copySelectedEntries(sourceDirectoryPath, sourceDirectory, names, destinationPath,
                                  &options, (options & kCopyAppend) != 0);
    endCopy();
    return ok;
}
