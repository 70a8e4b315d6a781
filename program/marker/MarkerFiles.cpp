// MarkerFiles.cpp -- creation of the marker files (action 18).
#include "program/marker/MarkerFiles.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/JoinPath.h"
#include "foundation/NameCompare.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/SystemHomeDirectory.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/actions/NtfsFiles.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/backupset/BackupOutput.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"

namespace {

const uint64_t kKiB = 1024;
const uint64_t kMiB = 1024 * 1024;

// Formats the error of the last operation on name at the message width, then stops the run.
[[noreturn]] void stopOnFile(BackupMessage format, const char* name)
{
    stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(format), name, true, messageWidth()),
                    0);
}

// Takes line and frees it whether or not the write succeeded. A short write stops the run with the
// driver's error for name.
void writeLine(const char* name, IO_File* file, char* line)
{
    size_t length = strlen(line);
    bool written = file->write(line, length) == length;
    free(line);
    if (!written) {
        char* text = file->driver->formatErrorMessage(messageText(msgFileWriteError), name, true,
                                                      messageWidth());
        stopWithMessage(text, 0);
    }
}

void closeFile(const char* name, IO_File** file)
{
    if (!IO_Wrapper::closeFile(file))
        stopOnFile(msgFileCloseError, name);
}

// Records, in the marker of the drive that holds the system's own
// directory, where that directory lies below the drive's root:
// "swap_dir=" and the path, without a line end.
void writeSwapDirectory(const char* name, IO_File* file)
{
    // Nothing is written when the system's home directory is not known.
    char* home = systemHomeDirectory();
    if (home == nullptr)
        return;
    char* canonical = nullptr;
    // getRootOf also returns a canonical path. It is not needed here and is freed at once.
    char* markerRoot = IO_Wrapper::getRootOf(name, &canonical);
    free(canonical);
    canonical = nullptr;
    char* homeRoot = IO_Wrapper::getRootOf(home, &canonical);
    free(canonical);
    // The line is written only when the marker and the home directory share one root, compared by
    // compareNames, and home is longer than that root. Example: root "C:" and home "C:\WINDOWS"
    // give "swap_dir=WINDOWS" once the separator is skipped.
    if (markerRoot != nullptr && homeRoot != nullptr && compareNames(markerRoot, homeRoot, true)
        && strlen(home) > strlen(homeRoot)) {
        const char* relative = home + strlen(homeRoot);
        if (*relative == '\\' || *relative == '/')
            ++relative;
        writeLine(name, file, formatAllocated("swap_dir=%s", relative));
    }
    free(markerRoot);
    free(homeRoot);
    free(home);
}

// The used bytes of the drive that holds path; its free space when the
// total reads smaller.
uint64_t usedBytes(const char* path)
{
    // A total below the free size would make the subtraction wrap, so the free size is returned
    // instead. Example: total 100 and free 40 give 60.
    uint64_t total = IO_Wrapper::getTotalSize(path);
    uint64_t freeBytes = IO_Wrapper::getFreeSize(path);
    return total < freeBytes ? freeBytes : total - freeBytes;
}

// Every automatic name of the set must be possible; the first one that
// exists asks whether the set may overwrite it ("no" ends the run).
void checkPreCreatedNames(const char* first, uint32_t count)
{
    // Names 0 to count-1 are built from first. An impossible name stops the run with status 1.
    // Only the first existing name is asked about, and after the user agrees the later names are
    // not checked. "no" stops with status 2.
    for (uint32_t number = 0; number < count; ++number) {
        char* name = duplicateString(first);
        if (!automaticFileName(number, true, &name))
            stopWithStatus(1);
        bool exists = IO_Wrapper::checkAccess(name, kAccessExists);
        if (exists) {
            char* text = formatAllocated(messageText(msgCreateOverwrite), name);
            bool overwrite = currentUserInterface->askQuestion(
                messageText(msgUiTitleInformation), text, nullptr, false);
            free(text);
            free(name);
            if (!overwrite)
                stopWithStatus(2);
            return;
        }
        free(name);
    }
}

// Pre-creates the backup files on the NTFS drive of the drive marker:
// DOS, which runs the save later, cannot create files there.
void preCreateNtfsFiles(const char* elementMarker, const char* driveMarker, uint64_t maxSize,
                        const char* fileCountKey, const char* emptyFilesKey, IO_File* file)
{
    // The used size of the element marker's drive sets the count, and every name is checked before
    // any file is made.
    uint32_t count = ntfsPreCreationCount(usedBytes(elementMarker), maxSize);
    checkPreCreatedNames(driveMarker, count);
    char* first = duplicateString(driveMarker);
    // The options get the set's first name, its count and automatic naming before createNtfsFiles
    // runs.
    automaticFileName(0, false, &first);
    OptionsFull* options = optionsAs<OptionsFull>();
    if (options != nullptr) {
        options->clearFileNames();
        options->setCurrentFileName(first);
        options->setFileCount((int)count);
        options->setAutomaticNaming(true);
    }
    free(first);
    createNtfsFiles();
    // The count and the empty-files flag go into the drive marker under the options-file keys.
    // Example: a count of 7 writes the key followed by "7".
    writeLine(driveMarker, file, formatAllocated("%s%u\n", fileCountKey, (unsigned)count));
    writeLine(driveMarker, file, formatAllocated("%syes\n", emptyFilesKey));
}

// The path of name below the root of its drive, "/" first.
char* pathOnDrive(const char* name)
{
    // When the canonical path starts with the root, the part after the root is used; otherwise the
    // name as given is used. joinPath then puts "/" in front.
    char* canonical = nullptr;
    char* root = IO_Wrapper::getRootOf(name, &canonical);
    const char* rest = name;
    if (root != nullptr && canonical != nullptr
        && strncmp(canonical, root, strlen(root)) == 0)
        rest = canonical + strlen(root);
    char* path = joinPath("", rest, true);
    free(root);
    free(canonical);
    return path;
}

void showUsage(const char* elementMarker, const char* driveMarker)
{
    // Starts from the done message, then appends " -fp " with the element marker's path and " -ff
    // " with the drive marker's path. A missing marker is skipped.
    char* text = duplicateString(messageText(msgCreateDone));
    const char* switches[2] = { " -fp ", " -ff " };
    const char* names[2] = { elementMarker, driveMarker };
    for (int i = 0; i < 2; ++i) {
        if (names[i] == nullptr)
            continue;
        char* path = pathOnDrive(names[i]);
        char* joined = formatAllocated("%s%s%s", text, switches[i], path);
        free(path);
        free(text);
        text = joined;
    }
    showInformation(messageText(msgUiTitleInformation), text);
    free(text);
}

}  // namespace

// Example: 2000 MiB used with the 690 MiB default gives 3 files (rounded up), so the count is
// (3+1)/2 + 3 = 5. Zero used bytes gives 0 files and a count of 3.
uint32_t ntfsPreCreationCount(uint64_t usedBytes, uint64_t maxSizeBytes)
{
    uint64_t size = maxSizeBytes != 0 ? maxSizeBytes : kMarkerDefaultFileBytes;
    uint64_t files = (usedBytes + size - 1) / size;
    uint64_t count = (files + 1) / 2 + 3;
    return count > kMaximumAutomaticFiles ? kMaximumAutomaticFiles : (uint32_t)count;
}

char* markerSizeLine(const char* key, uint64_t bytes)
{
    // Both divisions round down. Examples: 5 MiB gives "5120 kB", 10 MiB gives "10 MB", and 15.9
    // MiB gives "15 MB".
    if (bytes < 10 * kMiB)
        return formatAllocated("%s%llu kB\n", key, (unsigned long long)(bytes / kKiB));
    return formatAllocated("%s%llu MB\n", key, (unsigned long long)(bytes / kMiB));
}

bool createMarkerFiles(const char* fileCountKey, const char* emptyFilesKey,
                       const char* maxSizeKey)
{
    const char* help = messageText(helpMarkerFiles);
    IO_File* file = nullptr;
    // The dialog opens the marker file and hands it back in file. A null name means no element
    // marker, and file is then not used.
    char* elementMarker = askNextDestinationFile(0, false, nullptr,
                                                 messageText(msgCreateElementMarkerTitle), help,
                                                 false, nullptr, nullptr, nullptr, &file);
    // The element marker holds at most where the system's directory lies.
    if (elementMarker != nullptr) {
        writeSwapDirectory(elementMarker, file);
        closeFile(elementMarker, &file);
    }

    int64_t maxSize = -1;
    char* driveMarker = askNextDestinationFile(0, false, nullptr,
                                               messageText(msgCreateDriveMarkerTitle), help,
                                               false, nullptr, nullptr, &maxSize, &file);
    if (driveMarker != nullptr) {
        // The search names the backup set after this file: it could not
        // number a set whose first name already carries a number.
        if (hasNumberedExtension(driveMarker, false)) {
            // The open marker file is closed before the run stops.
            IO_Wrapper::closeFile(&file);
            stopWithMessage(messageText(msgSetNumberedWithAutomatic), 0);
        }
        // Only a maxSize from 1 to 0xFFFFFFFE counts as a maximum. -1 or anything outside that
        // range becomes 0, meaning none given.
        uint64_t size = maxSize > 0 && maxSize < 0xFFFFFFFFll ? (uint64_t)maxSize : 0;
        // Pre-creation needs the element marker, whose drive's used size sets the count, and an
        // NTFS drive under the drive marker.
        if (elementMarker != nullptr && IO_Wrapper::getFilesystemType(driveMarker) == kDriverNtfs)
            preCreateNtfsFiles(elementMarker, driveMarker, size, fileCountKey, emptyFilesKey,
                               file);
        // The size line follows the NTFS lines and is written before the file is closed.
        if (size != 0)
            writeLine(driveMarker, file, markerSizeLine(maxSizeKey, size));
        closeFile(driveMarker, &file);
    }

    // Usage is shown when at least one marker was made. The result depends on the element marker
    // alone.
    if (elementMarker != nullptr || driveMarker != nullptr)
        showUsage(elementMarker, driveMarker);
    bool created = elementMarker != nullptr;
    free(elementMarker);
    free(driveMarker);
    return created;
}
