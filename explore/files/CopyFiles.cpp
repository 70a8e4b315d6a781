// CopyFiles.cpp -- one file at a time: the data of every stream, a host
// file onto the explored driver, an entry of the explored driver onto the
// host, and the host name an entry gets.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "explore/files/CopyOperation.h"
#include "explore/files/CopyTarget.h"
#include "explore/files/FileMessages.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Fichier_Driver.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/Options.h"
#include "foundation/UserInterface.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/OptionsIowrap.h"
#include "imaging/io/ShortName.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

bool verifyFreeSize()
{
    OptionsIowrap* options = optionsAs<OptionsIowrap>();
    // Without OptionsIowrap options the free-size check is off.
    return options != nullptr && options->getVerifyFreeSize();
}

bool reportFreeSize(const char* sourcePath)
{
    char* text = formatErrorMessage(messageText(msgFilesFreeSize), nullptr, sourcePath, false, 0);
    // The message has no error part: its second "%s" stays empty.
    if (currentUserInterface != nullptr)
        currentUserInterface->addReportLine(text);
    free(text);
    // The function always returns false, so callers can assign its result to ok or proceed.
    return false;
}

// A driver that can create files gets kOpenCreate, and one that can only modify gets kOpenEmpty.
// Any other driver gets kOpenRewrite, which overwrites in place and so needs equal sizes.
unsigned openModeFor(unsigned capabilities)
{
    if (capabilities & kCapCreate)
        return kOpenCreate;
    if (capabilities & kCapModify)
        return kOpenEmpty;
    return kOpenRewrite;
}

// Blocks of one stream, already selected on both sides.
bool copyStreamData(IO_File* source, const char* sourcePath, IO_File* destination,
                    const char* destinationPath, unsigned openMode)
{
    UserInterface* ui = currentUserInterface;
    uint64_t size = source->getSize();
    // Writing in place cannot change a file's length, so a size mismatch is refused before
    // anything is written.
    if (openMode == kOpenRewrite && destination->getSize() != size)
        return reportNamed(messageText(msgFilesSizeDiffers), destinationPath);
    if (ui != nullptr)
        ui->startFileProgress(size);
    void* data = copyState.buffer.data();
    size_t length = copyState.bufferSize;
    uint64_t total = 0;
    // Reads come in buffer-sized chunks, and a short read ends the loop. With a size of 100000 and
    // a buffer of 65536, the reads give 65536, then 34464, and total then equals size.
    for (;;) {
        uint64_t got = source->read(data, length);
        if (got > 0) {
            uint64_t written = openMode == kOpenRewrite ? destination->writeInPlace(data, (size_t)got)
                                                        : destination->write(data, (size_t)got);
            // A short write fails the stream at once, without reading further.
            if (written != got) {
                reportDriverError(destination->driver, messageText(msgFilesWrite), destinationPath);
                return false;
            }
            total += got;
        }
        if (ui != nullptr)
            ui->updateFileProgress(total);
        // Cancellation is checked after every chunk, including an empty read.
        confirmCancel(&copyState.cancelled);
        if (got != length || copyState.cancelled)
            break;
    }
    if (copyState.cancelled)
        return false;
    // A short read that ended the loop early leaves total below size, which is reported as a read
    // error on the source.
    if (total != size) {
        IO_Driver* driver = source->driver;
        driver->errorCode = driver->pickErrorCode(driver->errorCode);
        return reportDriverError(driver, messageText(msgFilesRead), sourcePath);
    }
    return true;
}

}  // namespace

bool copyFileData(IO_File* source, const char* sourcePath, IO_File* destination,
                  const char* destinationPath, unsigned openMode)
{
    UserInterface* ui = currentUserInterface;
    if (ui != nullptr)
        ui->reportFile(sourcePath, destinationPath);
    // Each stream is selected on both files by name and copied through copyStreamData.
    uint64_t streams = source->getStreamCount();
    // A stream that fails does not keep the others from being copied.
    bool ok = !copyState.cancelled;
    for (uint64_t i = 0; i < streams && !copyState.cancelled; ++i) {
        // Clearing first lets a null name with an error code be told apart from a null name that
        // comes without an error.
        source->driver->clearError();
        char* stream = source->getStreamName(i);
        if (stream == nullptr && source->driver->errorCode != 0) {
            ok = reportDriverError(source->driver, messageText(msgFilesStream), sourcePath);
            continue;
        }
        char* shownSource = nullptr;
        char* shownDestination = nullptr;
        // A named stream appears in the reports as "path{stream}". A null name keeps the plain
        // paths and is passed to selectStream as it is.
        if (stream != nullptr) {
            shownSource = formatAllocated("%s{%s}", sourcePath, stream);
            shownDestination = formatAllocated("%s{%s}", destinationPath, stream);
            if (ui != nullptr)
                ui->reportFile(shownSource, shownDestination);
        }
        const char* from = shownSource != nullptr ? shownSource : sourcePath;
        const char* to = shownDestination != nullptr ? shownDestination : destinationPath;
        if (!source->selectStream(stream))
            ok = reportDriverError(source->driver, messageText(msgFilesStream), from);
        else if (!destination->selectStream(stream))
            ok = reportDriverError(destination->driver, messageText(msgFilesStream), to);
        else if (!copyStreamData(source, from, destination, to, openMode))
            ok = false;
        free(shownSource);
        free(shownDestination);
        free(stream);
    }
    IO_Driver* destinationDriver = destination->driver;
    // The destination is closed here on every path, so the file is given over to this function. A
    // failed close is reported and returns false, whatever the streams gave.
    if (!destinationDriver->closeFile(&destination)) {
        reportDriverError(destinationDriver, messageText(msgFilesCloseFile), destinationPath);
        return false;
    }
    if (!ok || copyState.cancelled)
        return false;
    // A file is counted as done only when every stream copied and nothing was cancelled.
    if (ui != nullptr)
        ui->addFileDone();
    return true;
}

bool copyFile(const char* sourcePath, const char* destinationPath)
{
    Driver* driver = copyState.driver;
    char* fileName = nullptr;
    char* sourceDirectory = IO_Wrapper::splitPath(sourcePath, &fileName, nullptr);
    if (fileName == nullptr || fileName[0] == '\0') {
        free(fileName);
        free(sourceDirectory);
        return reportNamed(messageText(msgFilesNoFileName), sourcePath);
    }
    char* target = nullptr;
    bool insideDirectory = false;
    // In append mode the first target found is reused. Otherwise an existing directory receives
    // the file under its own name: "/docs" with the source "/home/a.txt" gives "/docs/a.txt". Any
    // other destination is the target path itself.
    if (copyState.appendDestination != nullptr) {
        target = duplicateString(copyState.appendDestination);
    } else if (driver->checkAccess(destinationPath, kAccessDirectory)) {
        target = joinPath(destinationPath, fileName, false);
        insideDirectory = true;
    } else {
        target = duplicateString(destinationPath);
    }
    // The first target is recorded so that every later source in the same operation appends onto
    // that one file.
    if (copyState.append && copyState.appendDestination == nullptr)
        copyState.appendDestination = duplicateString(target);

    bool ok = false;
    IO_Dir* directory = IO_Wrapper::openDirectory(sourceDirectory);
    IO_DirEntry* entry = nullptr;
    IO_File* source = nullptr;
    IO_File* destination = nullptr;
    if (directory == nullptr) {
        reportNamed(messageText(msgFilesDirectoryMissing), sourceDirectory);
    } else if ((entry = directory->findEntry(fileName)) == nullptr) {
        reportNamed(messageText(msgFilesCannotCreate), sourcePath);
    } else if ((source = IO_Wrapper::open(sourcePath, kOpenRead, entry->type, nullptr, nullptr))
               == nullptr) {
        reportWrapperError(messageText(msgFilesOpen), sourcePath);
    } else {
        unsigned capabilities = driver->getCapabilities();
        unsigned mode = openModeFor(capabilities);
        bool proceed = true;
        uint64_t currentSize = 0;
        // An existing target is appended to without asking in append mode. Otherwise askOverwrite
        // decides, and the copyState flags keep the "all" and "none" answers for later files.
        if (driver->checkAccess(target, kAccessExists)) {
            if (copyState.append) {
                mode = kOpenAppend;
            } else {
                bool readOnly = !driver->checkAccess(target, kAccessWrite);
                proceed = askOverwrite(messageText(msgFilesOverwriteSpecial),
                                       messageText(msgFilesOverwrite), target, readOnly,
                                       &copyState.overwriteAllReadOnly, &copyState.overwriteAll,
                                       &copyState.overwriteNoneReadOnly, &copyState.overwriteNone,
                                       &copyState.cancelled);
            }
        }
        if (proceed) {
            // The source's short name is passed on only when the name was joined into a
            // destination directory.
            char* shortName = insideDirectory ? directory->getShortName(entry) : nullptr;
            destination = driver->open(target, mode, entry->type, nullptr, nullptr, shortName);
            free(shortName);
            if (destination == nullptr) {
                reportDriverError(driver, messageText(msgFilesOpen), target);
            } else {
                // Only a rewrite keeps the old contents, so only then is the current size added
                // back to the free space. Rewriting a 10 KB file with 4 KB free allows a source of
                // up to 14 KB.
                if (mode != kOpenAppend && mode != kOpenCreate && mode != kOpenEmpty)
                    currentSize = destination->getSize();
                if (verifyFreeSize()
                    && source->getTotalSize() > currentSize + driver->getFreeSize(target)) {
                    reportFreeSize(sourcePath);
                    driver->closeFile(&destination);
                } else {
                    ok = copyFileData(source, sourcePath, destination, target, mode);
                    // Rights are copied only after the data copied successfully and only when the
                    // driver can modify files.
                    if (ok && !copyState.cancelled && (capabilities & kCapModify)
                        && !driver->setRights(target, &entry->rights))
                        ok = reportDriverError(driver, messageText(msgFilesRights), target);
                }
            }
        }
    }
    // The source is closed on every path, and a failed close replaces ok with the report's result.
    if (source != nullptr && !IO_Wrapper::closeFile(&source))
        ok = reportWrapperError(messageText(msgFilesCloseFile), sourcePath);
    delete entry;
    // The close may set copyState.cancelled, which makes the function return false.
    closeDirectoryWithReport(&directory, sourceDirectory, &copyState.cancelled);
    free(target);
    free(fileName);
    free(sourceDirectory);
    return ok && !copyState.cancelled;
}

// The function returns an allocated host name for an entry, or null when none could be made or the
// user cancelled. A long or already valid short name is kept, and without a rename the entry's
// existing short name is used. Otherwise a short name is generated against the current directory.
char* makeUniqueShortName(const char* name, const char* shortName, const char* renameTarget)
{
    if (copyState.appendDestination != nullptr)
        return duplicateString(copyState.appendDestination);
    const char* wanted = renameTarget != nullptr ? renameTarget : name;
    char* result = nullptr;
    if (CopyTarget(copyState.checkedDriver).longNamesAllowed()
        || isValidShortName(wanted, false)) {
        result = duplicateString(wanted);
    } else if (renameTarget == nullptr && shortName != nullptr) {
        result = duplicateString(shortName);
    } else {
        // where only names the directory in messages, while the directory actually searched is
        // ".".
        const char* where = copyState.destinationDirectory != nullptr
                                ? copyState.destinationDirectory : ".";
        IO_Dir* directory = IO_Wrapper::openDirectory(".");
        if (directory == nullptr) {
            reportWrapperError(messageText(msgFilesEnterDirectory), where);
            return nullptr;
        }
        char raw[kShortNameSize];
        if (makeShortName(wanted, raw, directory)) {
            // Four bytes per raw character plus a terminator are reserved for escapeName.
            char escaped[4 * kShortNameSize + 1];
            escapeName(raw, false, false, escaped, sizeof(escaped));
            result = duplicateString(escaped);
        } else {
            char* text = formatAllocated(messageText(msgFilesShortName), wanted, where);
            if (currentUserInterface != nullptr)
                currentUserInterface->addReportLine(text);
            free(text);
        }
        closeDirectoryWithReport(&directory, where, &copyState.cancelled);
        if (copyState.cancelled) {
            free(result);
            return nullptr;
        }
    }
    // In append mode the first name made is recorded, so every later entry returns that same name.
    if (result != nullptr && copyState.append)
        copyState.appendDestination = duplicateString(result);
    return result;
}

bool copyEntryToHost(const IO_DirEntry* entry, const char* shortName, const char* renameTarget)
{
    Driver* driver = copyState.driver;
    char* sourcePath = joinPath(copyState.sourcePath, entry->name, false);
    // The source is opened by its identifier rather than by its path, and sourcePath serves only
    // in messages.
    Fichier_Driver* source = driver->openFileById(entry->identifier, entry->size, kOpenRead,
                                                  entry->getIdentifier(), entry->type);
    if (source == nullptr) {
        reportDriverError(driver, messageText(msgFilesOpen), sourcePath);
        free(sourcePath);
        return false;
    }
    bool ok = false;
    CopyTarget target(copyState.checkedDriver);
    char* hostName = makeUniqueShortName(entry->name, shortName, renameTarget);
    char* destinationPath = hostName != nullptr
                                ? joinPath(copyState.destinationPath, hostName, false) : nullptr;
    unsigned capabilities = target.getCapabilities();
    unsigned mode = openModeFor(capabilities);
    bool proceed = hostName != nullptr;
    bool exists = false;
    bool special = false;
    IO_FileRights* oldRights = nullptr;
    uint64_t currentSize = 0;
    if (proceed) {
        // A read-only probe tells whether the host target exists. When askAgainUnlessMissing
        // returns true, the probe is closed and made once more.
        IO_File* probe = target.open(hostName, kOpenRead, entry->type, nullptr);
        if (target.askAgainUnlessMissing(probe != nullptr)) {
            if (probe != nullptr)
                IO_Wrapper::closeFile(&probe);
            probe = target.open(hostName, kOpenRead, entry->type, nullptr);
        }
        if (probe == nullptr) {
            // ENOENT means the target is missing, so it is created when the target allows
            // creation. Any other error stops the copy.
            int code = target.getErrorCode();
            if (code != ENOENT)
                proceed = target.reportError(messageText(msgFilesOpen), destinationPath);
            else if (!(capabilities & kCapCreate))
                proceed = reportNamed(messageText(msgFilesCannotCreate), destinationPath);
            else
                mode = kOpenCreate;
        } else {
            exists = true;
            // In append mode the existing data stays, so it frees no space and counts as zero.
            currentSize = copyState.append ? 0 : probe->getSize();
            IO_Wrapper::closeFile(&probe);
        }
    }
    if (proceed && exists) {
        Support_Bloc* support = driver->getSupport();
        char* absolute = joinPath(copyState.destinationDirectory, hostName, false);
        // While the explored volume's support is not writable, a host file that its
        // checkFileCreation flags is reported as already opened and is not overwritten.
        if (support != nullptr && !support->isWritable()
            && support->checkFileCreation(absolute) != nullptr) {
            char* text = formatErrorMessage(messageText(msgFilesOpen),
                                            messageText(msgFilesAlreadyOpened), destinationPath,
                                            false, 0);
            if (currentUserInterface != nullptr)
                currentUserInterface->addReportLine(text);
            free(text);
            proceed = false;
        }
        free(absolute);
        if (proceed) {
            if (copyState.append)
                mode = kOpenAppend;
            oldRights = IO_Wrapper::getRights(hostName);
            // A special entry counts as read-only for the overwrite question.
            special = oldRights != nullptr && isSpecialEntry(*oldRights);
            bool readOnly = special || !IO_Wrapper::checkAccess(hostName, kAccessWrite);
            if (!copyState.append)
                proceed = askOverwrite(messageText(msgFilesOverwriteSpecial),
                                       messageText(msgFilesOverwrite), destinationPath, readOnly,
                                       &copyState.overwriteAllReadOnly, &copyState.overwriteAll,
                                       &copyState.overwriteNoneReadOnly,
                                       &copyState.overwriteNone, &copyState.cancelled);
        }
    }
    Fichier_Driver* sourceFile = source;
    // One block of margin is demanded. With a block of 4096, a free space of 8192 and a current
    // size of 0, a source of 4096 proceeds; with 8191 free, it is refused.
    if (proceed && verifyFreeSize()
        && target.getFreeSize() + currentSize
               < sourceFile->getTotalSize() + target.getBlockSize()) {
        proceed = reportFreeSize(sourcePath);
    }
    bool flagsCleared = false;
    // Special flags are cleared so that the file can be opened for writing. flagsCleared allows
    // them to be put back if the open then fails.
    if (proceed && special && (capabilities & kCapModify)) {
        IO_FileRights cleared = *oldRights;
        clearSpecialFlags(&cleared);
        if (!target.setRights(hostName, &cleared))
            proceed = target.reportError(messageText(msgFilesRights), destinationPath);
        else
            flagsCleared = true;
    }
    if (proceed) {
        // The short name is passed on only when no rename target was given.
        IO_File* destination = target.open(hostName, mode, entry->type,
                                           renameTarget == nullptr ? shortName : nullptr);
        if (destination == nullptr) {
            target.reportError(messageText(msgFilesOpen), destinationPath);
            if (flagsCleared)
                target.setRights(hostName, oldRights);
        } else {
            ok = copyFileData(sourceFile, sourcePath, destination, destinationPath, mode);
            // The entry's rights are applied unless the user cancelled, even after a failed data
            // copy. A failure to set them turns ok into the report's result.
            if (!copyState.cancelled && (capabilities & kCapModify)
                && !target.setRights(hostName, &entry->rights))
                ok = target.reportError(messageText(msgFilesRights), destinationPath);
        }
    }
    // The source driver file is closed here on every path after it opened, and the saved rights
    // are deleted.
    driver->closeDriverFile(&source);
    delete oldRights;
    free(destinationPath);
    free(hostName);
    free(sourcePath);
    return ok;
}
