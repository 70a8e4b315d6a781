// OptionsFull.cpp -- the options object: defaults, gated getters, the
// setters that record an interactive save's choices, and the end of a run
// on an option error.
#include "program/options/OptionsFull.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/NameCompare.h"
#include "host/PathSeparator.h"
#include "imaging/io/IO_Wrapper.h"
#include "program/base/ActionNumbers.h"
#include "program/base/ProgramMessages.h"

// 690 MiB: the file size of a save whose name the user typed.
static const uint32_t kDefaultFileSize = 690u * 1024 * 1024;

// Copies text before freeing the old string, so text may point into *stored itself. The caller
// keeps its own text, and *stored ends up owning the copy.
static void replaceText(char** stored, const char* text)
{
    char* copy = duplicateString(text);
    free(*stored);
    *stored = copy;
}

// Every owned pointer starts null and the support targets start zeroed, because the destructor
// frees all of them without checking whether they were ever set.
OptionsFull::OptionsFull(const T_Setup& setupGiven) : setup(setupGiven)
{
    T_Settings& s = settings;
    // Zeroing leaves each target's device and rawFile null and every per-target given flag false.
    // That is the state clearSupportTarget also restores.
    memset(s.targets, 0, sizeof(s.targets));
    s.selectedTarget = 0;
    // The action and the interface kind start from the setup, so each program configuration
    // chooses its own defaults.
    s.action = setup.defaultAction;
    s.compressionLevel = 0;
    s.mouseMode = 1;
    s.automaticNaming = false;
    s.verifyDiskWrite = false;
    s.verifyFileWrite = false;
    s.verifyFreeSize = true;
    s.checkDrive = true;
    s.testAllDisks = false;
    s.checkFilesExist = false;
    // -1 means no backup file is current yet. The first nextFileName call moves it to 0, and until
    // then getMaxSize reads the first size.
    s.currentFileIndex = -1;
    s.filesystemType = 0;
    s.onItself = false;
    s.withoutSwap = false;
    s.swapDirectory = nullptr;
    s.interfaceKind = setup.defaultInterface;
    s.quitMode = 1;
    s.reboot = false;
    s.windowsDirectory = nullptr;
    s.partLetter = 0;
    s.bootEntry = nullptr;
    s.bootBcdFile = nullptr;
    s.onlyIfSame = false;
    s.fileCount = 0;
    s.timeOffset = 0;
    s.askFirstMedia = true;
    s.memoryLimit = 0;
    s.emptyFiles = false;
    s.noCrc = false;
    s.headsSectorsMode = 0;
    s.heads = 0;
    s.sectors = 0;
    s.fixFirstSectorMode = 0;
    s.fixFirstSectorValue = 0;
    s.fixDiskNumberMode = 0;
    s.fixDiskNumberValue = 0;
    s.beepInterval = 0;
    s.force = false;
    s.driveMarker = nullptr;
    s.partitionMarker = nullptr;
    s.deviceMarker = nullptr;
    s.confirmFoundSupport = true;
    s.markerDriven = false;
    s.exploreScript = nullptr;
    s.logFileName = nullptr;
    s.cfgFileName = nullptr;
    s.changed = false;
    s.offerOptionsFile = false;
    s.languageKind = 0;
    // No setting counts as given until the command line or the options file marks it, so the gated
    // getters report false until then.
    memset(s.given, 0, sizeof(s.given));
    s.recordFilesystem = false;
    s.recordDisk = false;
    s.recordFloppy = false;
    s.recordDevice = false;
    s.recordRawFile = false;
    s.recordPartition = false;
    s.recordCompression = false;
}

OptionsFull::~OptionsFull()
{
    T_Settings& s = settings;
    // Each target owns its device and rawFile strings, and clearSupportTarget frees them.
    for (int target = 0; target < kTargetCount; ++target)
        clearSupportTarget(target);
    free(s.swapDirectory);
    free(s.windowsDirectory);
    free(s.bootEntry);
    free(s.bootBcdFile);
    free(s.driveMarker);
    free(s.partitionMarker);
    free(s.deviceMarker);
    free(s.exploreScript);
    free(s.logFileName);
    free(s.cfgFileName);
}

// The two gate sets overlap: actions 1, 2 and 10 are in both. Such an action passes both the
// support gate and the backup-file gate.
bool OptionsFull::isSupportAction(int action)
{
    switch (action) {
    case 1: case 2: case 3: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 14:
        return true;
    default:
        return false;
    }
}

bool OptionsFull::isFileAction(int action)
{
    switch (action) {
    case 1: case 2: case 4: case 10: case 13: case 15: case 17: case 18:
        return true;
    default:
        return false;
    }
}

bool OptionsFull::actionWritesSupport() const
{
    return isSupportAction(settings.action);
}

bool OptionsFull::actionUsesBackupFiles() const
{
    return isFileAction(settings.action);
}

// Example: when the value was given and the new one is equal, nothing is touched and false is
// returned. When it was given but differs, or was never given, the settings are marked changed and
// true tells the caller to store. Only a marker-driven run also marks the value given.
bool OptionsFull::mayStore(bool* given, bool differs)
{
    if (*given && !differs)
        return false;
    settings.changed = true;
    if (settings.markerDriven)
        *given = true;
    return true;
}

void OptionsFull::clearSupportTarget(int target)
{
    T_SupportTarget& t = settings.targets[target];
    free(t.device);
    free(t.rawFile);
    // The memset after the frees also resets the given flags, so this target's getters report
    // nothing until it is set again.
    memset(&t, 0, sizeof(t));
}

// ---- Block streams.

static bool isStreamAction(int action)
{
    // Only these four actions see the filesystem, on-itself, without-swap and swap-directory
    // values. For every other action those getters report nothing.
    return action == kActionSave || action == kActionRestore || action == kActionCopyElement || action == kActionCopyBackup;
}

bool OptionsFull::getFilesystem(int* type)
{
    if (!isStreamAction(settings.action) || !settings.given[kGivenFilesystem])
        return false;
    *type = settings.filesystemType;
    return true;
}

bool OptionsFull::getOnItself()
{
    // onItself has no given flag of its own. It shows only when the filesystem was given.
    return isStreamAction(settings.action) && settings.given[kGivenFilesystem]
           && settings.onItself;
}

bool OptionsFull::getWithoutSwap()
{
    return isStreamAction(settings.action) && settings.given[kGivenFilesystem]
           && settings.withoutSwap;
}

char* OptionsFull::getSwapDir()
{
    if (!isStreamAction(settings.action) || !settings.given[kGivenSwapDir])
        return nullptr;
    // Returns an owned copy, which the caller frees.
    return duplicateString(settings.swapDirectory);
}

void OptionsFull::setFilesystem(int type, int /*setting*/)
{
    setFilesystem(type);
}

bool OptionsFull::setFilesystem(int type)
{
    // Outside a save or a marker-driven run nothing is recorded, but the marker flag is still
    // returned.
    if (recordsChoices()) {
        if (mayStore(&settings.given[kGivenFilesystem], type != settings.filesystemType))
            settings.filesystemType = type;
        // The record flag is set even when mayStore declined to store, because the running
        // operation did make a filesystem choice.
        settings.recordFilesystem = true;
    }
    return settings.markerDriven;
}

void OptionsFull::setOnItself(bool onItself)
{
    if (!recordsChoices())
        return;
    // In an ordinary save, a value given by the options wins over the operation's choice. A
    // marker-driven run may overwrite it.
    if (!settings.given[kGivenFilesystem] || settings.markerDriven) {
        settings.onItself = onItself;
        settings.changed = true;
    }
    settings.recordFilesystem = true;
}

void OptionsFull::setWithoutSwap(bool withoutSwap, const char* directory)
{
    if (!recordsChoices())
        return;
    if (!settings.given[kGivenFilesystem] || settings.markerDriven) {
        settings.withoutSwap = withoutSwap;
        settings.changed = true;
    }
    // A directory is taken only when none was given. A null directory leaves the stored one
    // untouched.
    if (!settings.given[kGivenSwapDir] && directory != nullptr) {
        replaceText(&settings.swapDirectory, directory);
        if (settings.markerDriven)
            settings.given[kGivenSwapDir] = true;
        settings.changed = true;
    }
    settings.recordFilesystem = true;
}

bool OptionsFull::getOnlyIfSame()
{
    int action = settings.action;
    // Only-if-same is hidden from saves and backup copies. It shows only for restore and element
    // copy.
    return (action == kActionRestore || action == kActionCopyElement) && settings.given[kGivenOnlyIfSame] && settings.onlyIfSame;
}

// ---- Block supports.

bool OptionsFull::getDisk(uint8_t* disk)
{
    // Reads the target chosen by selectSupportTarget, not always the plain one.
    if (!actionWritesSupport() || !selected().diskGiven)
        return false;
    *disk = selected().disk;
    return true;
}

void OptionsFull::setDisk(uint8_t disk)
{
    if (!recordsChoices())
        return;
    T_SupportTarget& t = selected();
    if (mayStore(&t.diskGiven, disk != t.disk))
        t.disk = disk;
    // Only the plain target feeds the record flags. Choices for the windows, boot, source and dest
    // targets are stored but not recorded.
    if (settings.selectedTarget == kTargetPlain)
        settings.recordDisk = true;
}

bool OptionsFull::getFloppy(uint8_t* floppy)
{
    if (!actionWritesSupport() || !selected().floppyGiven)
        return false;
    *floppy = selected().floppy;
    return true;
}

void OptionsFull::setFloppy(uint8_t floppy)
{
    if (!recordsChoices())
        return;
    T_SupportTarget& t = selected();
    if (mayStore(&t.floppyGiven, floppy != t.floppy))
        t.floppy = floppy;
    if (settings.selectedTarget == kTargetPlain)
        settings.recordFloppy = true;
}

bool OptionsFull::getDevice(const char** path)
{
    if (!actionWritesSupport() || !selected().deviceGiven)
        return false;
    *path = selected().device;
    return true;
}

void OptionsFull::setDevice(const char* path)
{
    if (!recordsChoices())
        return;
    T_SupportTarget& t = selected();
    // The value differs when compareNames reports the two names unequal.
    if (mayStore(&t.deviceGiven, !compareNames(path, t.device, false)))
        replaceText(&t.device, path);
    if (settings.selectedTarget == kTargetPlain)
        settings.recordDevice = true;
}

bool OptionsFull::getRawFile(char** name, bool* isNew)
{
    // *name is nulled first, so on a false return the caller holds null rather than a stale
    // pointer.
    if (name != nullptr)
        *name = nullptr;
    if (!actionWritesSupport() || !selected().rawFileGiven)
        return false;
    if (name != nullptr)
        *name = duplicateString(selected().rawFile);
    if (isNew != nullptr)
        *isNew = selected().rawFileNew;
    return true;
}

void OptionsFull::setRawFile(const char* name, bool isNew)
{
    if (!recordsChoices())
        return;
    T_SupportTarget& t = selected();
    // Unlike mayStore, an interactive run marks the settings changed here only when no raw file
    // was given before. A marker-driven run marks the name given instead.
    if (!t.rawFileGiven || !compareNames(name, t.rawFile, false)) {
        replaceText(&t.rawFile, name);
        // Only the plain and dest targets take the new-file flag. The other targets keep their
        // previous value.
        if (settings.selectedTarget == kTargetPlain || settings.selectedTarget == kTargetDest)
            t.rawFileNew = isNew;
        if (settings.markerDriven)
            t.rawFileGiven = true;
        else if (!t.rawFileGiven)
            settings.changed = true;
    }
    if (settings.selectedTarget == kTargetPlain)
        settings.recordRawFile = true;
}

bool OptionsFull::getMainPart(uint32_t* mainPart)
{
    if (!actionWritesSupport() || !selected().mainPartGiven)
        return false;
    *mainPart = selected().mainPart;
    return true;
}

void OptionsFull::setMainPart(uint32_t mainPart)
{
    if (!recordsChoices())
        return;
    T_SupportTarget& t = selected();
    if (mayStore(&t.mainPartGiven, mainPart != t.mainPart))
        t.mainPart = mainPart;
    if (settings.selectedTarget == kTargetPlain)
        settings.recordPartition = true;
}

bool OptionsFull::getExtPart(uint8_t* extPart)
{
    if (!actionWritesSupport() || !selected().extPartGiven)
        return false;
    *extPart = selected().extPart;
    return true;
}

void OptionsFull::setExtPart(uint8_t extPart)
{
    if (!recordsChoices())
        return;
    T_SupportTarget& t = selected();
    if (mayStore(&t.extPartGiven, extPart != t.extPart))
        t.extPart = extPart;
    if (settings.selectedTarget == kTargetPlain)
        settings.recordPartition = true;
}

bool OptionsFull::getTestDiskSize(uint8_t disk)
{
    // A disk counts as listed when find returns an index below the array's size. testAllDisks
    // covers every disk.
    return settings.testAllDisks || settings.testSizeDisks.find(disk) < settings.testSizeDisks.getSize();
}

bool OptionsFull::getHeadsSectors(int* mode, uint32_t* heads, uint32_t* sectors)
{
    // The geometry and the two fixes below have no action gate, only their given flags.
    if (!settings.given[kGivenHeadsSectors])
        return false;
    *mode = settings.headsSectorsMode;
    *heads = settings.heads;
    *sectors = settings.sectors;
    return true;
}

bool OptionsFull::getFixFirstSector(int* mode, uint32_t* value)
{
    if (!settings.given[kGivenFixFirstSector])
        return false;
    *mode = settings.fixFirstSectorMode;
    *value = settings.fixFirstSectorValue;
    return true;
}

bool OptionsFull::getFixDiskNumber(int* mode, uint8_t* value)
{
    if (!settings.given[kGivenFixDiskNumber])
        return false;
    *mode = settings.fixDiskNumberMode;
    *value = settings.fixDiskNumberValue;
    return true;
}

// ---- Byte streams and the backup-file set.

bool OptionsFull::getCompressionLevel(int* level)
{
    if (settings.action != kActionSave || !settings.given[kGivenCompressionLevel])
        return false;
    *level = settings.compressionLevel;
    return true;
}

void OptionsFull::setCompressionLevel(int level)
{
    // This setter ignores markerDriven: it acts only during a save. An already given level is
    // kept, but the choice is still recorded.
    if (settings.action != kActionSave)
        return;
    if (!settings.given[kGivenCompressionLevel]) {
        settings.compressionLevel = level;
        settings.changed = true;
    }
    settings.recordCompression = true;
}

void OptionsFull::setAutomaticNaming(bool automatic)
{
    // The bootsect-files action uses backup files but never automatic naming, for both the setter
    // and the getter.
    if (!actionUsesBackupFiles() || settings.action == kActionBootsectFiles)
        return;
    // changed is set only when the value flips, so repeating the same choice leaves the settings
    // unchanged.
    if (settings.automaticNaming != automatic)
        settings.changed = true;
    settings.automaticNaming = automatic;
}

bool OptionsFull::getAutomaticNaming()
{
    return actionUsesBackupFiles() && settings.action != kActionBootsectFiles && settings.automaticNaming;
}

bool OptionsFull::nextFileName()
{
    if (!actionUsesBackupFiles())
        return false;
    size_t length = settings.fileNames.getSize();
    // Example with two names: index -1 moves to 0 (true), then 0 to 1 (true), then 1 to 2 (false).
    // At 2 the test 3 <= 2 fails, so the index stays one past the end and every later call returns
    // false.
    if ((size_t)(settings.currentFileIndex + 1) <= length)
        ++settings.currentFileIndex;
    return settings.currentFileIndex >= 0 && (size_t)settings.currentFileIndex < length;
}

bool OptionsFull::hasNextFileName()
{
    // True when an entry exists after the current one. Example: index -1 with one name gives 0 <
    // 1.
    return actionUsesBackupFiles()
           && (size_t)(settings.currentFileIndex + 1) < settings.fileNames.getSize();
}

void OptionsFull::clearFileNames()
{
    settings.fileNames.removeAll();
    settings.currentFileIndex = -1;
}

void OptionsFull::setFileCount(int count)
{
    if (settings.action != kActionMarkerFiles)
        return;
    settings.fileCount = count;
    // The count is marked given directly, without setting changed.
    settings.given[kGivenFileCount] = true;
}

bool OptionsFull::getFileCount(int* count)
{
    int action = settings.action;
    // The count is readable in three actions, although this setter stores it only for the
    // marker-files action.
    if ((action != kActionSave && action != kActionNtfsFiles && action != kActionMarkerFiles) || !settings.given[kGivenFileCount])
        return false;
    *count = settings.fileCount;
    return true;
}

char* OptionsFull::getFileName(int index)
{
    // The range check also turns the -1 starting index into a null result.
    if (!actionUsesBackupFiles() || index < 0 || (size_t)index >= settings.fileNames.getSize())
        return nullptr;
    return duplicateString(settings.fileNames[index]);
}

char* OptionsFull::getCurrentFileName()
{
    return getFileName(settings.currentFileIndex);
}

void OptionsFull::setCurrentFileName(const char* name)
{
    if (settings.action != kActionSave && settings.action != kActionMarkerFiles)
        return;
    int index = settings.currentFileIndex;
    // An in-range index overwrites its name. An index of -1 or one past the end appends instead,
    // so nextFileName followed by this call grows the list one file at a time.
    if (index >= 0 && (size_t)index < settings.fileNames.getSize()) {
        // An equal name changes nothing and leaves changed as it was.
        if (compareNames(name, settings.fileNames[index], false))
            return;
        settings.fileNames.setAt(name, index);
    } else {
        settings.fileNames.add(name);
    }
    // With automatic naming, a new or replaced name does not count as a change.
    if (!settings.automaticNaming)
        settings.changed = true;
}

uint32_t OptionsFull::getMaxSize()
{
    if (settings.action != kActionSave)
        return 0;
    BasicArray<unsigned int, unsigned int const>& sizes = settings.maxSizes;
    size_t count = sizes.getSize();
    if (count == 0)
        return 0;
    int index = settings.currentFileIndex;
    // Before the first file the first size applies.
    if (index < 0)
        return sizes[0];
    if ((size_t)index < count)
        return sizes[index];
    // Past the end the last size goes on, and is kept for the writer.
    unsigned int last = sizes[count - 1];
    sizes.add(last);
    return last;
}

void OptionsFull::setMaxSize(uint32_t bytes)
{
    if (settings.action != kActionSave)
        return;
    int index = settings.currentFileIndex;
    // Overwriting an existing size never marks a change. Appending marks one, but only without
    // automatic naming.
    if (index >= 0 && (size_t)index < settings.maxSizes.getSize()) {
        settings.maxSizes[index] = bytes;
        return;
    }
    settings.maxSizes.add(bytes);
    if (!settings.automaticNaming)
        settings.changed = true;
}

bool OptionsFull::getAskFirstMedia()
{
    if (settings.action == kActionSave && settings.given[kGivenAskFirstMedia])
        return settings.askFirstMedia;
    // Outside a save, or when the setting was not given, the answer is true.
    return true;
}

bool OptionsFull::getEmptyFiles()
{
    return settings.action == kActionSave && settings.given[kGivenEmptyFiles] && settings.emptyFiles;
}

// ---- Mounts.

OptionsFull::T_MountEntry::T_MountEntry(const T_DescriptionMount& description)
    : T_DescriptionMount(description)
{
    // The base copy shares the caller's path pointer, so it is replaced at once by an owned
    // duplicate for the destructor to free. Copying is deleted, so no two entries free the same
    // string.
    devicePath = duplicateString(description.devicePath);
}

OptionsFull::T_MountEntry::~T_MountEntry()
{
    free(devicePath);
}

bool OptionsFull::isSameMount(const T_DescriptionMount& a, const T_DescriptionMount& b)
{
    if (a.mountNumber != b.mountNumber || a.kind != b.kind)
        return false;
    // Kind 0 is matched by disk and partition numbers. Any other kind is matched by device path.
    if (a.kind == 0)
        return a.diskNumber == b.diskNumber && a.mainNumber == b.mainNumber
               && a.extendedNumber == b.extendedNumber;
    return compareNames(a.devicePath, b.devicePath, false);
}

bool OptionsFull::findMount(T_DescriptionMount& description)
{
    for (size_t i = 0; i < settings.mounts.getSize(); ++i) {
        const T_MountEntry& stored = *settings.mounts[i];
        // The probe takes the stored number, so only kind and target decide the match. The
        // description then receives the stored number, or -1 when nothing matched.
        T_DescriptionMount probe = description;
        probe.mountNumber = stored.mountNumber;
        if (isSameMount(stored, probe)) {
            description.mountNumber = stored.mountNumber;
            return true;
        }
    }
    description.mountNumber = -1;
    return false;
}

void OptionsFull::addMount(const T_DescriptionMount& description)
{
    // An entry equal in number, kind and target is ignored, so adding the same mount twice stores
    // one entry.
    for (size_t i = 0; i < settings.mounts.getSize(); ++i)
        if (isSameMount(*settings.mounts[i], description))
            return;
    settings.mounts.add(new T_MountEntry(description));
}

void OptionsFull::removeMount(const T_DescriptionMount& description)
{
    for (size_t i = 0; i < settings.mounts.getSize(); ++i) {
        if (isSameMount(*settings.mounts[i], description)) {
            // The file names on that mount are trimmed before the entry is removed, using the
            // description's own number.
            dropFileNamesOnDrive(description.mountNumber);
            settings.mounts.remove(i);
            return;
        }
    }
}

void OptionsFull::removeMountNumber(int mountNumber)
{
    dropFileNamesOnDrive(mountNumber);
    // Walks backwards so that removing an entry does not skip the one shifted into its place.
    // Every entry with that number goes.
    for (size_t i = settings.mounts.getSize(); i-- > 0;)
        if (settings.mounts[i]->mountNumber == mountNumber)
            settings.mounts.remove(i);
}

// The prefix ends with '/'; where the host writes its paths with another
// separator ("2:\\a.000" on Windows), a name with that one is on the mount
// as well.
static bool isOnMount(const char* name, const char* prefix, size_t prefixLength)
{
    // Compares the prefix without its trailing '/', then accepts either separator in that
    // position. Example: for the prefix "m/" (length 2), both "m/x" and "m" followed by the host
    // separator match. A shorter name already fails strncmp, so the index read stays inside the
    // string.
    if (strncmp(name, prefix, prefixLength - 1) != 0)
        return false;
    char separator = name[prefixLength - 1];
    return separator == '/' || separator == kHostPathSeparator;
}

void OptionsFull::dropFileNamesOnDrive(int mountNumber)
{
    char* path = IO_Wrapper::makeMountPath((uint32_t)mountNumber);
    // A null mount path yields the prefix "/".
    char* prefix = formatAllocated("%s/", path != nullptr ? path : "");
    free(path);
    size_t prefixLength = strlen(prefix);
    StringArray& names = settings.fileNames;
    bool onDrive = false;
    // The scan stops at the first name on the mount, since one match is enough to trim.
    for (size_t i = 0; i < names.getSize() && !onDrive; ++i)
        onDrive = names[i] != nullptr && isOnMount(names[i], prefix, prefixLength);
    free(prefix);
    if (!onDrive)
        return;
    // Example: four names with current index 1 keep two, and names 2 and 3 go along with their
    // sizes. With index -1 the keep count is 0, so both arrays are emptied.
    size_t keep = (size_t)(settings.currentFileIndex + 1);
    while (names.getSize() > keep)
        names.remove(names.getSize() - 1);
    while (settings.maxSizes.getSize() > keep)
        settings.maxSizes.remove(settings.maxSizes.getSize() - 1);
}

// ---- Log and configuration files.

static bool copyIfSet(const char* stored, char** copy)
{
    // copy may be null when the caller only asks whether the name is set.
    if (stored == nullptr)
        return false;
    if (copy != nullptr)
        *copy = duplicateString(stored);
    return true;
}

bool OptionsFull::getLogFileName(char** copy)
{
    return copyIfSet(settings.logFileName, copy);
}

void OptionsFull::setLogFileName(const char* name)
{
    replaceText(&settings.logFileName, name);
}

bool OptionsFull::getCfgFileName(char** copy)
{
    return copyIfSet(settings.cfgFileName, copy);
}

void OptionsFull::setCfgFileName(const char* name)
{
    replaceText(&settings.cfgFileName, name);
}

// ---- Registry actions.

void OptionsFull::selectSupportTarget(int target)
{
    // An out-of-range target is ignored and the previous selection stays.
    if (target >= 0 && target < kTargetCount)
        settings.selectedTarget = target;
}

char* OptionsFull::getBootBcdFile()
{
    return settings.action == kActionBootConfiguration ? duplicateString(settings.bootBcdFile) : nullptr;
}

char* OptionsFull::getBootEntry()
{
    return settings.action == kActionBootConfiguration ? duplicateString(settings.bootEntry) : nullptr;
}

char* OptionsFull::getWindowsDir()
{
    return settings.action == kActionMountedDevices ? duplicateString(settings.windowsDirectory) : nullptr;
}

bool OptionsFull::getPartLetter(char* letter)
{
    if (settings.action != kActionMountedDevices) {
        *letter = 'A';
        return false;
    }
    *letter = settings.partLetter != 0 ? settings.partLetter : 'A';
    return settings.given[kGivenPartLetter];
}

// ---- The run.

bool OptionsFull::getMarkerFiles(const char** partitionMarker, const char** deviceMarker,
                                 const char** driveMarker, bool* confirm)
{
    *partitionMarker = settings.partitionMarker;
    *deviceMarker = settings.deviceMarker;
    *driveMarker = settings.driveMarker;
    *confirm = settings.confirmFoundSupport;
    // The outs are the stored strings, not copies, and they are filled even when all three are
    // null.
    return settings.partitionMarker != nullptr || settings.deviceMarker != nullptr
           || settings.driveMarker != nullptr;
}

void OptionsFull::setBackupFileName(const char* name)
{
    // Seeds a save's defaults without overwriting existing ones. These are: the first name,
    // automatic naming when it was not given, a first size of 690 MiB (723,517,440 bytes), and
    // compression level 5 when no level was given.
    if (name != nullptr) {
        if (settings.fileNames.getSize() == 0) {
            settings.fileNames.add(name);
            if (!settings.given[kGivenAutomaticNaming]) {
                settings.automaticNaming = true;
                settings.given[kGivenAutomaticNaming] = true;
            }
        }
        if (settings.maxSizes.getSize() == 0)
            settings.maxSizes.add(kDefaultFileSize);
        if (!settings.given[kGivenCompressionLevel]) {
            settings.compressionLevel = 5;
            settings.given[kGivenCompressionLevel] = true;
        }
    }
    // This runs even for a null name. Afterwards changed is false and markerDriven is off, so
    // recordsChoices falls back to the action test alone.
    settings.changed = false;
    settings.markerDriven = false;
}

bool OptionsFull::rebootAfterAction() const
{
    if (!settings.given[kGivenReboot])
        return false;
    int action = settings.action;
    // Rebooting needs the reboot flag given and set, and the action must write a support, or be a
    // check or a backup copy.
    return (isSupportAction(action) || action == kActionCheck || action == kActionCopyBackup) && settings.reboot;
}

// ---- Ends of a run on an option error.

void OptionsFull::optionError(char* error)
{
    // Falls back to the program's own hint when the setup supplies none.
    const char* hint = setup.hint != nullptr ? setup.hint : messageText(msgOptionHint);
    fatalOptionError(hint, error, 0);
}

void OptionsFull::fatalOptionError(const char* text, char* error, unsigned flags)
{
    const char* banner = setup.banner != nullptr ? setup.banner : programBanner();
    printConsole("\n%s\n\n", banner);
    // Takes ownership of error: it is placed above text in one message and freed here. With no
    // error, the text alone is copied.
    char* message = error != nullptr ? formatAllocated("%s\n%s", error, text) : duplicateString(text);
    free(error);
    // The status passed is 1, and this call does not return, matching the noreturn declarations.
    fatalError(message, flags, 1);
}

void OptionsFull::showUsage()
{
    const char* usage = setup.usage != nullptr ? setup.usage : messageText(msgUsage);
    // Passes no error, so the usage text is the whole message, sent with kFatalPaged.
    fatalOptionError(usage, nullptr, kFatalPaged);
}
