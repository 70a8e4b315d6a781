// IO_Standard.cpp -- the host filesystem driver: what every host shares
// (the open-file list, the modification hook, the creator), the system's
// calls through StandardHostCalls.h.
#include "imaging/io/IO_Standard.h"

#include <cerrno>

#include "foundation/NameCompare.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/StandardHostCalls.h"

// wideCalls is decided once here from the platform layer and never changes for the driver's life.
IO_Standard::IO_Standard() : IO_Driver(kDriverHost, true), wideCalls(hostPathsAreWide())
{
}

IO_Standard::~IO_Standard()
{
}

// Does nothing, so the driver keeps the naming it had at construction whatever the caller asks.
void IO_Standard::setLongNames(bool /*on*/)
{
}

unsigned IO_Standard::getCapabilities()
{
    return kCapHost;
}

const char* IO_Standard::getLineSeparator()
{
    return "\n";
}

bool IO_Standard::setRights(const char* path, const IO_FileRights* rights)
{
    return hostSetRights(this, path, rights);
}

IO_FileRights* IO_Standard::getRights(const char* path)
{
    return hostGetRights(this, path);
}

IO_File* IO_Standard::openFile(const char* path, unsigned mode, const char* stream,
                               const IO_FileRights* /*rights*/, const char* /*shortName*/)
{
    // Clearing first zeroes errno and the host's last error too, so a failure reported below comes
    // from this open and not an earlier call.
    clearError();
    // findName answers the list's size when the name is absent. A null path skips the check and
    // goes straight to the host.
    if (path != nullptr
        && findName(path, openFiles.getItems(), openFiles.getSize(), false) < openFiles.getSize()) {
        errorCode = kIoAlreadyOpen;
        return nullptr;
    }
    uint64_t size = 0;
    bool changed = false;
    IO_File* file = hostOpenRegularFile(this, path, mode, stream, &size, &changed);
    if (file == nullptr)
        return nullptr;
    // Only absolute names are listed. A file opened by a relative name is neither tracked nor
    // refused when it is opened again.
    if (isAbsolutePath(path))
        openFiles.add(path);
    // In append mode the file is moved to the size the host reported. If that seek fails,
    // closeFile would overwrite errorCode, so the seek's error is saved and put back after the
    // close.
    if (mode == kOpenAppend && !file->seek(size)) {
        int cause = errorCode;
        closeFile(&file);
        errorCode = cause;
        return nullptr;
    }
    // The hook runs only when the host call reports that opening changed the host, and only after
    // the open fully succeeded.
    if (changed)
        IO_Wrapper::notifyModification();
    return file;
}

IO_File* IO_Standard::openSymLink(const char* path, unsigned mode, const char* stream,
                                  const IO_FileRights* /*rights*/)
{
    return hostOpenSymLink(this, path, mode, stream);
}

IO_File* IO_Standard::openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                                 const char* stream, const IO_FileRights* /*rights*/)
{
    return hostOpenDevice(this, path, mode, type, stream);
}

IO_File* IO_Standard::openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                              const char* stream, const IO_FileRights* /*rights*/)
{
    return hostOpenIpc(this, path, mode, type, stream);
}

bool IO_Standard::closeFile(IO_File** holder)
{
    if (holder != nullptr && *holder != nullptr) {
        // A null name means the file was never listed, for example when it was opened under a
        // relative name or is a link or device. The list entry is dropped before the base close
        // runs, whatever that close returns.
        const char* name = hostListedFileName(this, *holder);
        if (name != nullptr) {
            size_t index = findName(name, openFiles.getItems(), openFiles.getSize(), false);
            if (index < openFiles.getSize())
                openFiles.remove(index);
        }
    }
    return IO_Driver::closeFile(holder);
}

bool IO_Standard::removeFile(const char* path)
{
    return hostRemoveFile(this, path);
}

bool IO_Standard::removeDirectory(const char* path)
{
    return hostRemoveDirectory(this, path);
}

bool IO_Standard::checkAccess(const char* path, unsigned access)
{
    return hostCheckAccess(this, path, access);
}

bool IO_Standard::getFileType(const char* path, IO_DirEntry::T_FileType* type)
{
    return hostGetFileType(this, path, type);
}

bool IO_Standard::makeDirectory(const char* path, const IO_FileRights* /*rights*/,
                                const char* /*shortName*/)
{
    return hostMakeDirectory(this, path);
}

IO_Dir* IO_Standard::openDirectory(const char* path)
{
    return hostOpenDirectory(this, path);
}

bool IO_Standard::changeDirectory(const char* path)
{
    return hostChangeDirectory(this, path);
}

char* IO_Standard::getCurrentDirectory()
{
    return hostCurrentDirectory(this);
}

bool IO_Standard::isAbsolutePath(const char* path)
{
    return hostIsAbsolutePath(path);
}

bool IO_Standard::flush()
{
    clearError();
    // The hook runs even when the flush failed, since part of the data may already have reached
    // the host.
    bool done = hostFlush(this);
    IO_Wrapper::notifyModification();
    return done;
}

bool IO_Standard::syncDirectoryOf(const char* path)
{
    return hostSyncDirectoryOf(this, path);
}

uint64_t IO_Standard::getFreeSize(const char* path)
{
    return hostFreeSize(this, path);
}

uint64_t IO_Standard::getTotalSize(const char* path)
{
    return hostTotalSize(this, path);
}

uint32_t IO_Standard::getBlockSize(const char* path)
{
    return hostBlockSize(this, path);
}

char* IO_Standard::getVolumeName(const char* path)
{
    return hostVolumeName(this, path);
}

void IO_Standard::clearError()
{
    // The base error goes first, then errno and the system's last error. Otherwise a stale host
    // value could be read as the next call's error.
    IO_Driver::clearError();
    errno = 0;
    clearHostLastError();
}

int IO_Standard::getFilesystemType(const char* path)
{
    return hostFilesystemType(this, path);
}

bool IO_Standard::isRemovableMedium(IO_Driver* driver, const char* name, bool* removable)
{
    return hostIsRemovableMedium(driver, name, removable);
}

IO_Driver* createStandardDriver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param)
{
    // *failed is written only on refusal, so callers must initialise it themselves. A successful
    // creation leaves it untouched.
    if (hostDriverRefused(support, param)) {
        if (failed != nullptr)
            *failed = true;
        return nullptr;
    }
    return new IO_Standard();
}

void registerStandardDriver()
{
    // The host is recognised on no support: no probe.
    DriverManager::T_DriverType type = { createStandardDriver, nullptr, nullptr };
    // The two null slots mean the host type has nothing to probe a support with, so it is only
    // ever created by kind.
    DriverManager::registerDriverType(kDriverHost, type);
}
