// IO_WrapperPaths.cpp -- the driver of a path, the current driver and the
// file operations by path.
#include "imaging/io/IO_Wrapper.h"

#include <cstdlib>

#include "foundation/FormatAllocated.h"
#include "imaging/io/HostPaths.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"

// Clears the wrapper error and nulls *rest before any check, so a failure leaves no stale rest
// pointer and no earlier error behind. It then resolves the path through the system path form and
// returns the driver with *rest set. On a null path or an unresolved one it sets the wrapper error
// and returns null.
IO_Driver* IO_Wrapper::getDriverForPath(const char* path, const char** rest)
{
    clearError();
    if (rest != nullptr)
        *rest = nullptr;
    // No driver is handed a null path.
    if (path == nullptr) {
        setError(kWrapperInvalidArgument);
        return nullptr;
    }
    // resolveMountedPath's bool answer is not read: only a null driver counts as failure. Offset
    // is the length of the prefix that a mounted driver must not see.
    IO_Driver* driver = nullptr;
    uint64_t offset = 0;
    resolveMountedPath(path, &driver, &offset);
    if (driver == nullptr) {
        setError(kWrapperNoDriver);
        return nullptr;
    }
    // The host reads its own absolute paths whole; a mount sees what
    // follows //N; a relative path goes as it is.
    if (rest != nullptr)
        *rest = driver == hostDriver ? path : path + offset;
    // lastDriver changes only on success; a failed lookup leaves it pointing at the previous
    // driver.
    lastDriver = driver;
    return driver;
}

// Every operation here that takes a path, except syncDirectoryOf, goes through this. It resolves
// the path, then asks the path form whether that driver may act on it. A refusal becomes the
// wrapper error, *rest is nulled again so the caller never acts on a path that was refused, and
// null comes back.
IO_Driver* IO_Wrapper::getDriverForChange(const char* path, const char** rest)
{
    IO_Driver* driver = getDriverForPath(path, rest);
    if (driver == nullptr)
        return nullptr;
    int refusal = changeRefusal(driver, path);
    if (refusal != kWrapperNoError) {
        setError(refusal);
        if (rest != nullptr)
            *rest = nullptr;
        return nullptr;
    }
    lastDriver = driver;
    return driver;
}

// The drive-letter marks of a change that succeeded; the answer is passed
// on.
bool IO_Wrapper::markChange(IO_Driver* driver, const char* path, bool changed)
{
    // Nothing is marked when the driver reports failure. The full path, prefix included, is what
    // gets marked, not the part the driver saw.
    if (changed)
        markPathDriveLetter(driver, path);
    return changed;
}

// An open in a mode that can write changes the drive.
IO_File* IO_Wrapper::markOpen(IO_Driver* driver, const char* path, unsigned mode, IO_File* file)
{
    // Only kOpenRead is read-only, so a successful open in modes 1 to 4 marks the drive even if
    // nothing is then written. A null file marks nothing.
    if (file != nullptr && mode != kOpenRead)
        markPathDriveLetter(driver, path);
    return file;
}

// Picks the current driver lazily: the host driver if there is one, else the first mount table
// entry. Once set it stays until changeDirectory replaces it. With neither available it sets
// kWrapperNoDriver, and lastDriver becomes null too.
IO_Driver* IO_Wrapper::getCurrentDriver()
{
    clearError();
    if (currentDriver == nullptr) {
        if (hostDriver != nullptr)
            currentDriver = hostDriver;
        else if (mountTable().getSize() != 0)
            currentDriver = mountTable()[0].driver;
    }
    if (currentDriver == nullptr)
        setError(kWrapperNoDriver);
    lastDriver = currentDriver;
    return currentDriver;
}

// Returns the current driver's directory. A host answer is returned as is; a mounted driver's
// answer is joined after its mount path, so if that path is "//2", "/dir" becomes "//2/dir". The
// caller owns the result.
char* IO_Wrapper::getCurrentDirectory()
{
    IO_Driver* driver = getCurrentDriver();
    if (driver == nullptr)
        return nullptr;
    bool host = driver == hostDriver;
    uint32_t number = kNotMounted;
    if (!host) {
        size_t index = findMount(driver);
        // findMount answers an index past the end when the driver is not in the table; null then
        // comes back without a new error.
        if (index >= mountTable().getSize())
            return nullptr;
        number = mountTable()[index].mountNumber;
    }
    lastDriver = driver;
    char* directory = driver->getCurrentDirectory();
    if (host || directory == nullptr)
        return directory;
    // Both pieces are freed once joined, so only the combined string escapes.
    char* mountPath = makeMountPath(number);
    char* prefixed = formatAllocated("%s%s", mountPath, directory);
    free(mountPath);
    free(directory);
    return prefixed;
}

// The queries from here through getFreeSize pass the driver the whole path, not the part after the
// mount prefix. Without a driver they answer 0, false or null, and getDriverForChange has already
// set the error.
int IO_Wrapper::getFilesystemType(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr ? driver->getFilesystemType(path) : 0;
}

unsigned IO_Wrapper::getCapabilities(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr ? driver->getCapabilities() : 0;
}

bool IO_Wrapper::longNamesAllowed(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr && driver->longNames;
}

bool IO_Wrapper::usesDosAttributes(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr && driver->usesDosAttributes();
}

char* IO_Wrapper::getVolumeName(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr ? driver->getVolumeName(path) : nullptr;
}

uint32_t IO_Wrapper::getBlockSize(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr ? driver->getBlockSize(path) : 0;
}

uint64_t IO_Wrapper::getTotalSize(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr ? driver->getTotalSize(path) : 0;
}

uint64_t IO_Wrapper::getFreeSize(const char* path)
{
    IO_Driver* driver = getDriverForChange(path, nullptr);
    return driver != nullptr ? driver->getFreeSize(path) : 0;
}

bool IO_Wrapper::changeDirectory(const char* path)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    if (driver == nullptr)
        return false;
    // //N alone names the mount's own current directory: nothing to ask.
    bool mountAlone = driver != hostDriver && rest != path && rest[0] == '\0';
    if (!mountAlone && !driver->changeDirectory(rest))
        return false;
    // The current driver switches only after the change succeeded, so a refused or failed change
    // leaves it as it was.
    currentDriver = driver;
    return true;
}

IO_Dir* IO_Wrapper::openDirectory(const char* path)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr ? driver->openDirectory(rest) : nullptr;
}

bool IO_Wrapper::makeDirectory(const char* path, const IO_FileRights* rights,
                               const char* shortName)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    // The driver works on rest; markChange marks the full path only when the driver returns true.
    // removeDirectory and removeFile follow the same pattern.
    return driver != nullptr && markChange(driver, path, driver->makeDirectory(rest, rights, shortName));
}

// *type is written before anything else, so a failed lookup still answers kFileOther. Because it
// is written unconditionally, type must not be null.
bool IO_Wrapper::getFileType(const char* path, IO_DirEntry::T_FileType* type)
{
    *type = IO_DirEntry::kFileOther;
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr && driver->getFileType(rest, type);
}

// access holds IoAccess bits; 0 only asks whether rest exists.
bool IO_Wrapper::checkAccess(const char* path, unsigned access)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr && driver->checkAccess(rest, access);
}

bool IO_Wrapper::removeDirectory(const char* path)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr && markChange(driver, path, driver->removeDirectory(rest));
}

bool IO_Wrapper::removeFile(const char* path)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr && markChange(driver, path, driver->removeFile(rest));
}

// Uses getDriverForPath rather than getDriverForChange, so a refusal from the path form does not
// stop a sync.
bool IO_Wrapper::syncDirectoryOf(const char* path)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForPath(path, &rest);
    if (driver == nullptr)
        return false;
    lastDriver = driver;
    return driver->syncDirectoryOf(rest);
}

// The open calls share one form: the driver opens rest, and markOpen marks the full path's drive
// when the open succeeded in a writing mode.
IO_File* IO_Wrapper::openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                             const char* stream, const IO_FileRights* rights)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr ? markOpen(driver, path, mode, driver->openIpc(rest, mode, type, stream, rights)) : nullptr;
}

IO_File* IO_Wrapper::openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                                const char* stream, const IO_FileRights* rights)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr ? markOpen(driver, path, mode, driver->openDevice(rest, mode, type, stream, rights)) : nullptr;
}

IO_File* IO_Wrapper::openSymLink(const char* path, unsigned mode, const char* stream,
                                 const IO_FileRights* rights)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr ? markOpen(driver, path, mode, driver->openSymLink(rest, mode, stream, rights)) : nullptr;
}

IO_File* IO_Wrapper::openFile(const char* path, unsigned mode, const char* stream,
                              const IO_FileRights* rights, const char* shortName)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr ? markOpen(driver, path, mode, driver->openFile(rest, mode, stream, rights, shortName)) : nullptr;
}

IO_File* IO_Wrapper::open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                          const char* stream, const IO_FileRights* rights, const char* shortName)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr ? markOpen(driver, path, mode, driver->open(rest, mode, type, stream, rights, shortName)) : nullptr;
}

IO_FileRights* IO_Wrapper::getRights(const char* path)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr ? driver->getRights(rest) : nullptr;
}

bool IO_Wrapper::setRights(const char* path, const IO_FileRights* rights)
{
    const char* rest = nullptr;
    IO_Driver* driver = getDriverForChange(path, &rest);
    return driver != nullptr && driver->setRights(rest, rights);
}

// *removable starts false, so every failing branch leaves it defined. The whole wrapper error
// state is saved here and put back before returning.
bool IO_Wrapper::isRemovableMedium(const char* path, bool* removable)
{
    if (removable != nullptr)
        *removable = false;
    // Asked between a failure and its report: the reported error stays.
    IO_Driver* savedDriver = lastDriver;
    int savedError = wrapperError;
    // The previous driver's own code is kept too, because the lookup and the host query can
    // overwrite it.
    int savedDriverError = savedDriver != nullptr ? savedDriver->errorCode : 0;

    bool answered = false;
    IO_Driver* driver = getDriverForChange(path, nullptr);
    // Only the host is asked through hostPaths, with the full path. unused takes the answer when
    // the caller passed no place for it.
    if (driver == hostDriver && driver != nullptr) {
        bool unused = false;
        answered = hostPaths()->isRemovableMedium(hostDriver, path,
                                                  removable != nullptr ? removable : &unused);
    } else if (driver != nullptr) {
        // A filesystem the program mounted itself is never taken away.
        answered = true;
    }

    // Restoring the saved state means a failed lookup returns false with no error left behind.
    lastDriver = savedDriver;
    wrapperError = savedError;
    if (savedDriver != nullptr)
        savedDriver->errorCode = savedDriverError;
    return answered;
}

// The driver comes from the file object itself, not from a path. A null holder or a null file sets
// kWrapperInvalidArgument before any driver is touched.
bool IO_Wrapper::closeFile(IO_File** holder)
{
    clearError();
    if (holder == nullptr || *holder == nullptr) {
        setError(kWrapperInvalidArgument);
        return false;
    }
    IO_Driver* driver = (*holder)->driver;
    lastDriver = driver;
    return driver->closeFile(holder);
}

// Mirrors closeFile for directory handles, taking the driver from the handle.
bool IO_Wrapper::closeDirectory(IO_Dir** holder)
{
    clearError();
    if (holder == nullptr || *holder == nullptr) {
        setError(kWrapperInvalidArgument);
        return false;
    }
    IO_Driver* driver = (*holder)->driver;
    lastDriver = driver;
    return driver->closeDirectory(holder);
}
