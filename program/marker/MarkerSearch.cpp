// MarkerSearch.cpp -- the start-up search of the marker files.
#include "program/marker/MarkerSearch.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "host/DeviceList.h"
#include "host/DiskLists.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/HostPaths.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Disque.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/HostDisks.h"
#include "imaging/supports/Partition.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/marker/StartupMounts.h"
#include "program/options/OptionsFull.h"

namespace {

// One marker while it is searched: the file while open, the driver it was
// found on (one use held) and that support's line.
struct T_Found
{
    // The open marker file, set by findMarkerFileOnSupport; searchMarkerFiles takes the element's
    // file away to read it as options, and checkFoundBackupFile closes and clears the drive's
    // file.
    IO_File* file = nullptr;
    // Holds a use acquired by findMarkerFileOnSupport, separate from the use searchSupport
    // releases; releaseFound gives it back, and it is compared with the other find's driver to
    // tell whether both markers lie on one support.
    IO_Driver* driver = nullptr;
    // Owned support line of the find, freed by releaseFound; it names the support in the
    // several-finds message and in the confirmation.
    char* text = nullptr;
};

// The state shared by every helper of one search: the two marker names (null when not asked for)
// and what has been found for each so far.
struct T_Search
{
    const char* elementName = nullptr;   // -fd, else -fp
    const char* driveName = nullptr;     // -ff
    T_Found element;
    T_Found drive;
    // Where the drive marker was found during the search, as a "mount="
    // description would name that support.
    OptionsIowrap::T_DescriptionMount driveSupport = {};
};

// Formats the several-finds message with the marker name and both places and ends the run; being
// noreturn, callers need not free what they still own.
[[noreturn]] void stopSeveral(const char* name, const char* first, const char* second)
{
    stopWithMessage(formatAllocated(messageText(msgMarkerSeveral), name, first, second), 0);
}

// Looks for both markers on one candidate; nothing is mounted for it.
void searchSupport(T_Search& search, Support_Bloc* support,
                   const OptionsIowrap::T_DescriptionMount& identity)
{
    // A support no driver recognizes is skipped: neither marker can be read on it.
    IO_Driver* driver = DriverManager::findDriverForSupport(support, true, nullptr);
    if (driver == nullptr)
        return;
    // The element find is not checked here: per the header, a second find while the file is
    // already set ends the run inside findMarkerFileOnSupport, so at most one element find
    // survives the walk.
    findMarkerFileOnSupport(search.elementName, driver, &search.element.file,
                            &search.element.driver, &search.element.text);
    // Only a drive find records where it was, so that optionsMountDriveSupport can later ask
    // whether a "mount=" entry already names this support.
    if (findMarkerFileOnSupport(search.driveName, driver, &search.drive.file,
                                &search.drive.driver, &search.drive.text))
        search.driveSupport = identity;
    // Drops the use taken at findDriverForSupport; a find keeps its own acquired use in the
    // T_Found.
    driver->release();
}

// With -fd every mountable device, else every partition of every disk.
void searchCandidates(T_Search& search, bool devices)
{
    // One description reused for every candidate, its fields overwritten per candidate, in the
    // same form as the "mount=" entries that StartupMounts opens again by kind, disk number and
    // partition numbers.
    OptionsIowrap::T_DescriptionMount identity = {};
    if (devices) {
        identity.kind = 1;
        size_t count = listDevices();
        for (size_t i = 0; i < count; ++i) {
            // A device that cannot be probed is skipped rather than ending the search.
            Support_Bloc* device = probeBlockDevice(deviceName(i));
            if (device == nullptr)
                continue;
            // Points at the device list's own name; the description stores it without const.
            identity.devicePath = (char*)deviceName(i);
            searchSupport(search, device, identity);
            device->release(0);
        }
        return;
    }
    uint8_t disks = diskCount();
    for (uint8_t n = 0; n < disks; ++n) {
        // A disk that cannot be opened is skipped; the others are still searched.
        Disque* disk = openDiskByIndex(n);
        if (disk == nullptr)
            continue;
        // Each child is treated as a Partition by the cast below; each one is released after its
        // search and the disk after all its children.
        Support_Bloc::T_SupportList partitions = disk->listChildren(nullptr);
        for (size_t i = 0; i < partitions.getSize(); ++i) {
            Partition* partition = static_cast<Partition*>(partitions[i]);
            identity.kind = 0;
            identity.diskNumber = n;
            identity.mainNumber = (int)partition->getMainNumber();
            identity.extendedNumber = partition->getExtendedNumber();
            searchSupport(search, partition, identity);
            partition->release(0);
        }
        disk->release(0);
    }
}

// Whether the options already mount the support of the search's find.
bool optionsMountDriveSupport(T_Search& search)
{
    // Null when the options are not OptionsFull, which then counts as not mounted.
    OptionsFull* options = optionsAs<OptionsFull>();
    OptionsIowrap::T_DescriptionMount probe = search.driveSupport;
    return options != nullptr && options->findMount(probe);
}

// The drive marker under the host's mount directories. Returns the owned
// host path kept as the drive, or null; a search find that the host path
// replaces is given up.
char* searchHostMounts(T_Search& search)
{
    // Without a host driver there are no host mount directories to look in, so no host path is
    // returned.
    IO_Driver* host = IO_Wrapper::getHostDriver();
    if (host == nullptr)
        return nullptr;
    StringArray directories;
    hostPaths()->listMountDirectories(directories);
    char* kept = nullptr;
    char* firstHit = nullptr;
    for (size_t i = 0; i < directories.getSize(); ++i) {
        // Example: directories "/mnt/a" and "/mnt/b" with the marker only under "/mnt/a" and no
        // search find: this path is the single hit and is kept, so "/mnt/a/" followed by the
        // marker name is returned.
        char* path = joinPath(directories[i], search.driveName, false);
        // Opened only to learn that the file exists; it is closed at once.
        IO_File* file = host->openFile(path, kOpenRead, nullptr, nullptr);
        if (file == nullptr) {
            free(path);
            continue;
        }
        host->closeFile(&file);
        // The marker under two host directories is ambiguous; the run stops naming both paths.
        if (firstHit != nullptr)
            stopSeveral(search.driveName, firstHit, path);
        // firstHit owns each hit's path and is freed at the end; kept is always a separate copy so
        // the two frees never meet.
        firstHit = path;
        // With no search find the host path is the only road to the drive marker.
        if (search.drive.driver == nullptr) {
            kept = duplicateString(path);
            continue;
        }
        // A search find and a host hit must be one file: when the found support cannot resolve
        // this host path, two different markers exist and the run stops.
        Support_Bloc* support = search.drive.driver->getSupport();
        if (support == nullptr || support->checkFileCreation(path) == nullptr)
            stopSeveral(search.driveName, search.drive.text, path);
        // The same file seen through the host: the program mounts the
        // support itself when it saves that support or already mounts it.
        if (search.drive.driver == search.element.driver || optionsMountDriveSupport(search))
            continue;
        // Otherwise the host path is kept and the caller gives up the search's find in its favour.
        kept = duplicateString(path);
    }
    free(firstHit);
    return kept;
}

// The drive marker's support mounted by the program; returns the owned
// //N path of the marker.
char* mountDriveSupport(T_Search& search)
{
    // The options' "mount=" entries are mounted first (mountFromOptions does this once per run);
    // only then is the drive support mounted, under the number IO_Wrapper::mount returns.
    mountFromOptions();
    uint32_t number = IO_Wrapper::mount(search.drive.driver, false);
    // A support that cannot be mounted ends the run with the wrapper's formatted error.
    if (number == IO_Wrapper::kNotMounted)
        stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount),
                                                       nullptr, true, messageWidth()),
                        0);
    // Example: number 3 gives the mount path for 3, and the marker name is joined under it; both
    // intermediate strings are freed, only the joined path is returned.
    char* mountPath = IO_Wrapper::makeMountPath(number);
    char* path = joinPath(mountPath, search.driveName, false);
    free(mountPath);
    return path;
}

// The confirmation of everything found; "no" ends the run with status 2.
void confirmFinds(const T_Search& search, const char* drivePath, bool driveMounted)
{
    // The text starts empty and grows by one formatted part per find, each step freeing the
    // previous text.
    char* text = duplicateString("");
    Support_Bloc* support = search.element.driver != nullptr ? search.element.driver->getSupport()
                                                            : nullptr;
    if (support != nullptr) {
        char* heading = support->getTextOrEmpty(12);
        char* line = support->getTextOrEmpty(3);
        char* part = formatAllocated(messageText(msgMarkerFoundOnSupport), search.elementName,
                                     heading, line);
        char* joined = formatAllocated("%s%s", text, part);
        free(text);
        free(part);
        free(heading);
        free(line);
        text = joined;
    }
    if (drivePath != nullptr) {
        // The drive's support is described only when the program mounted it; a host path stands as
        // its own heading, with an empty support line.
        Support_Bloc* drive = driveMounted ? search.drive.driver->getSupport() : nullptr;
        char* heading = drive != nullptr ? drive->getTextOrEmpty(12) : duplicateString(drivePath);
        char* part = formatAllocated(messageText(msgMarkerFoundOn), search.driveName, heading,
                                     drive != nullptr ? search.drive.text : "");
        char* joined = formatAllocated("%s%s", text, part);
        free(text);
        free(part);
        free(heading);
        text = joined;
    }
    char* question = formatAllocated("%s%s", text, messageText(msgMarkerUseDefinitions));
    free(text);
    // Only an accepted question returns; refusal stops the run with status 2.
    bool accepted = currentUserInterface->askQuestion(messageText(msgMarkerConfirmation), question,
                                                      nullptr, false);
    free(question);
    if (!accepted)
        stopWithStatus(2);
}

// Resets the find after closing, releasing and freeing, so a second call on the same find does
// nothing; the drive find may be released early and again at the end.
void releaseFound(T_Found& found)
{
    if (found.file != nullptr)
        IO_Wrapper::closeFile(&found.file);
    if (found.driver != nullptr)
        found.driver->release();
    free(found.text);
    found = T_Found();
}

}  // namespace

void searchMarkerFiles()
{
    OptionsFull* options = optionsAs<OptionsFull>();
    const char* partitionMarker;
    const char* deviceMarker;
    bool confirm;
    T_Search search;
    // Nothing to do when the options are not OptionsFull or name no marker files.
    if (options == nullptr
        || !options->getMarkerFiles(&partitionMarker, &deviceMarker, &search.driveName, &confirm))
        return;
    // The device marker is preferred; the scan already refuses naming both.
    search.elementName = deviceMarker != nullptr ? deviceMarker : partitionMarker;

    // Devices are searched when -fd was given, else every partition of every disk.
    searchCandidates(search, deviceMarker != nullptr);

    // The element's settings come from its marker.
    if (search.elementName != nullptr) {
        // A named element marker that no support holds ends the run.
        if (search.element.file == nullptr)
            stopWithMessage(formatAllocated(messageText(msgMarkerNoPartition), search.elementName),
                            0);
        // The file moves to readOptionsFile; clearing it first keeps releaseFound from closing it
        // again.
        IO_File* file = search.element.file;
        search.element.file = nullptr;
        options->readOptionsFile(search.elementName, file, true);
    }

    char* drivePath = nullptr;
    bool driveMounted = false;
    bool isBackup = false;
    if (search.driveName != nullptr) {
        // The searched drive marker is checked before the host search; checkFoundBackupFile closes
        // and clears the file and reads a non-backup as options.
        if (search.drive.file != nullptr)
            isBackup = checkFoundBackupFile(search.driveName, search.drive.text,
                                            &search.drive.file);
        // Cases below: host path and search find, host path only, search find only (the program
        // mounts its support), or neither, which stops the run.
        drivePath = searchHostMounts(search);
        if (drivePath != nullptr && search.drive.driver != nullptr) {
            // The host's road to the file replaces the search's.
            releaseFound(search.drive);
        } else if (drivePath != nullptr) {
            // drivePath is non-null only after searchHostMounts found a host driver, so the host
            // driver is present here; if the open fails, isBackup stays false.
            IO_File* file = IO_Wrapper::getHostDriver()->openFile(drivePath, kOpenRead, nullptr,
                                                                  nullptr);
            if (file != nullptr)
                isBackup = checkFoundBackupFile(search.driveName, drivePath, &file);
        } else if (search.drive.driver != nullptr) {
            drivePath = mountDriveSupport(search);
            driveMounted = true;
        } else {
            stopWithMessage(formatAllocated(messageText(msgMarkerNoDrive), search.driveName), 0);
        }
    }

    // The second argument is true only when the program mounted the drive support itself and it is
    // the element's own support.
    if (search.element.driver != nullptr)
        applyMarkedElementStream(search.element.driver,
                                 driveMounted && search.drive.driver == search.element.driver);

    char* backupName = nullptr;
    if (drivePath != nullptr) {
        // A refused name is reported through optionError with the numbered-extension message.
        backupName = markerBackupFileName(drivePath, isBackup, options->hasNextFileName());
        if (backupName == nullptr)
            options->optionError(duplicateString(messageText(msgMarkerNumberedExtension)));
    }
    // Also called with null when no drive marker was asked for.
    options->setBackupFileName(backupName);
    free(backupName);

    // The confirmation is skipped when -fnc was given.
    if (confirm)
        confirmFinds(search, drivePath, driveMounted);
    free(drivePath);
    releaseFound(search.element);
    releaseFound(search.drive);
}
