// Driver.cpp -- the driver over a support: support uses, the tables of open
// files and directories, the dirty-mark protocol, flush and error texts.
// The path operations are in DriverPaths.cpp.
#include "filesystems/driver/Driver.h"

#include <cerrno>
#include <cstdlib>

#include "filesystems/driver/DriverMessages.h"
#include "filesystems/driver/Fichier_Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Allocation.h"
#include "host/PathSeparator.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

const struct {
    int code;
    DriverMessage text;
} kTexts[] = {
    { kDriverBadSectorRead, msgDriverBadSectorRead },
    { kDriverBadSectorWrite, msgDriverBadSectorWrite },
    { kDriverReadIncomplete, msgDriverReadIncomplete },
    { kDriverModifyIncomplete, msgDriverModifyIncomplete },
    { kDriverWriteIncomplete, msgDriverWriteIncomplete },
    { kDriverSparseNotZero, msgDriverSparseNotZero },
    { kDriverSparseDirectory, msgDriverSparseDirectory },
    { kDriverUninitialisedDirectory, msgDriverUninitialisedDirectory },
    { kDriverBadSectorSize, msgDriverBadSectorSize },
    { kDriverReadOnly, msgDriverReadOnly },
    { kDriverSyncFailed, msgDriverSyncFailed },
};

}  // namespace

Driver::Driver(int kind_, Support_Bloc* support_, bool readOnly_)
    : IO_Driver(kind_, true), support(support_), dirtyMarkSet(false), keepDirty(false),
      volumeFlagBusy(false), syncFailed(false), currentDirectoryId(0), operationDepth(0),
      deferWrites(false), currentDirectory(duplicateString("/")), readOnly(readOnly_)
{
    if (support != nullptr)
        support->acquire(supportFlags());
}

// Objects left open are deleted without being flushed: the flush belongs
// to the unmount and the end of the run, which come before.
Driver::~Driver()
{
    for (size_t i = 0; i < openFiles.getSize(); ++i)
        delete openFiles[i].file;
    openFiles.removeAll();
    for (size_t i = 0; i < openDirectories.getSize(); ++i)
        delete openDirectories[i].directory;
    openDirectories.removeAll();
    free(currentDirectory);
    clusterBuffer.release();
    if (support != nullptr)
        support->release(supportFlags());
}

unsigned Driver::supportFlags() const
{
    // A writing driver keeps the device open for the program alone; the
    // manager's detection opened it only for its own time.
    return readOnly ? 0 : SupportBlocManager::kLock;
}

IO_Driver* Driver::acquire()
{
    if (support != nullptr)
        support->acquire(supportFlags());
    return IO_Driver::acquire();
}

bool Driver::release()
{
    // The driver may be gone after the base release: keep what is needed.
    Support_Bloc* held = support;
    unsigned flags = supportFlags();
    if (IO_Driver::release())
        return true;
    if (held != nullptr)
        held->release(flags);
    return false;
}

Support_Bloc* Driver::getSupport()
{
    return kind >= kDriverFat12 && kind <= kDriverExt2 ? support : nullptr;
}

Support_Bloc* Driver::supportOf(IO_Driver* driver)
{
    return driver != nullptr ? driver->getSupport() : nullptr;
}

const char* Driver::getLineSeparator()
{
    return "\r\n";
}

char* Driver::getCurrentDirectory()
{
    return duplicateString(currentDirectory);
}

bool Driver::isAbsolutePath(const char* path)
{
    return path != nullptr && (path[0] == '/' || path[0] == kHostPathSeparator);
}

uint64_t Driver::getTotalSize(const char* /*path*/)
{
    clearError();
    if (support == nullptr)
        return 0;
    return static_cast<uint64_t>(support->getSectorSize()) * support->getSectorCount();
}

uint32_t Driver::getBlockSize(const char* /*path*/)
{
    clearError();
    return getClusterSize();
}

const char* Driver::getErrorText()
{
    for (const auto& entry : kTexts)
        if (entry.code == errorCode)
            return messageText(entry.text);
    return IO_Driver::getErrorText();
}

unsigned char* Driver::readBootSector()
{
    return nullptr;
}

bool Driver::setBootSector(const unsigned char* /*sector*/, bool /*alsoCopy*/)
{
    return false;
}

bool Driver::hasOpenObjects() const
{
    return openFiles.getSize() != 0 || openDirectories.getSize() != 0;
}

bool Driver::syncSupport()
{
    // Inside a restore the pass's own end orders and syncs the writes.
    if (support == nullptr || readOnly || support->isHolding())
        return true;
    char* text = support->syncWrites();
    if (text == nullptr)
        return true;
    free(text);
    syncFailed = true;
    return false;
}

void Driver::startModification()
{
    if (dirtyMarkSet)
        return;
    dirtyMarkSet = true;
    // The operation goes on without the mark, but the end may not claim
    // a clean volume then. The mark must be on the medium before any
    // change it covers.
    if (!setVolumeDirty(true) || !syncSupport())
        keepDirty = true;
}

void Driver::markModified()
{
    startModification();
    keepDirty = true;
}

// The changes reach the medium before the clean mark says they are whole,
// and the mark before the flush answers. A writable driver always syncs:
// some writes (a boot sector's) are made without the mark.
bool Driver::endModification(bool ok)
{
    if (!syncSupport())
        keepDirty = true;
    if (dirtyMarkSet && !keepDirty) {
        if (setVolumeDirty(false)) {
            dirtyMarkSet = false;
            syncSupport();
        } else {
            keepDirty = true;
        }
    }
    if (!syncFailed)
        return ok;
    syncFailed = false;
    if (ok)
        errorCode = kDriverSyncFailed;
    return false;
}

Fichier_Driver* Driver::findOpenFile(uint64_t key) const
{
    for (size_t i = 0; i < openFiles.getSize(); ++i)
        if (openFiles[i].key == key)
            return openFiles[i].file;
    return nullptr;
}

void Driver::addOpenFile(uint64_t key, Fichier_Driver* file)
{
    T_OpenedFile record = { key, file };
    openFiles.add(record);
}

Repertoire_Driver* Driver::findOpenDirectory(uint64_t identifier, bool countUse)
{
    for (size_t i = 0; i < openDirectories.getSize(); ++i)
        if (openDirectories[i].identifier == identifier) {
            if (countUse)
                ++openDirectories[i].useCount;
            return openDirectories[i].directory;
        }
    return nullptr;
}

void Driver::addOpenDirectory(uint64_t identifier, Repertoire_Driver* directory)
{
    T_OpenedDir record = { identifier, 1, directory };
    openDirectories.add(record);
}

bool Driver::closeFile(IO_File** holder)
{
    if (holder == nullptr || *holder == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    clearError();
    Fichier_Driver* file = dynamic_cast<Fichier_Driver*>(*holder);
    // Saving onto itself: the entry is written at the end, by the flush.
    if (deferWrites && file != nullptr && file->entryDirty) {
        *holder = nullptr;
        return true;
    }
    for (size_t i = 0; i < openFiles.getSize(); ++i)
        if (openFiles[i].file == *holder) {
            openFiles.remove(i);
            break;
        }
    return IO_Driver::closeFile(holder);
}

bool Driver::closeDriverFile(Fichier_Driver** holder)
{
    if (holder == nullptr || *holder == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    IO_File* file = *holder;
    *holder = nullptr;
    return closeFile(&file);
}

bool Driver::closeDirectory(IO_Dir** holder)
{
    if (holder == nullptr || *holder == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    IO_Dir* directory = *holder;
    *holder = nullptr;
    clearError();
    size_t index = 0;
    while (index < openDirectories.getSize() && openDirectories[index].directory != directory)
        ++index;
    if (index == openDirectories.getSize())
        return IO_Driver::closeDirectory(&directory);
    T_OpenedDir& record = openDirectories[index];
    // Saving onto itself: the directory is written at the end, by the flush.
    if (deferWrites && record.directory->pendingWrite) {
        if (record.useCount > 0)
            --record.useCount;
        return true;
    }
    if (record.useCount > 1) {
        --record.useCount;
        return true;
    }
    openDirectories.remove(index);
    return IO_Driver::closeDirectory(&directory);
}

bool Driver::closeDriverDirectory(Repertoire_Driver** holder)
{
    if (holder == nullptr || *holder == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    IO_Dir* directory = *holder;
    *holder = nullptr;
    return closeDirectory(&directory);
}

// Directories kept by the save-onto-itself mode have no user left: their
// use count is 0, 1 during the walk, and they go once written. Records are
// removed only after the walk over the table.
bool Driver::flush()
{
    bool ok = true;
    int code = 0;
    for (size_t i = 0; i < openFiles.getSize(); ++i)
        if (!openFiles[i].file->flush()) {
            ok = false;
            code = pickErrorCode(code);
        }

    bool savedDefer = deferWrites;
    deferWrites = false;
    for (size_t i = 0; i < openDirectories.getSize(); ++i)
        ++openDirectories[i].useCount;
    for (size_t i = 0; i < openDirectories.getSize(); ++i)
        if (!openDirectories[i].directory->writeBack()) {
            ok = false;
            code = pickErrorCode(code);
        }
    for (size_t i = openDirectories.getSize(); i-- > 0;) {
        if (openDirectories[i].useCount == 1) {
            Repertoire_Driver* directory = openDirectories[i].directory;
            openDirectories.remove(i);
            delete directory;
        } else {
            --openDirectories[i].useCount;
        }
    }
    deferWrites = savedDefer;

    errorCode = code;
    if (!ok || operationDepth != 0)
        markModified();
    return ok;
}
