// IO_Driver.cpp -- what every filesystem driver shares: counted uses,
// open by type, closing, absolute names and error messages.
#include "imaging/io/IO_Driver.h"

#include <cerrno>
#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/JoinPath.h"
#include "host/PathSeparator.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IoMessages.h"

// Registering here gives the new driver its first counted use, so a constructed driver is ended by
// release and never by delete.
IO_Driver::IO_Driver(int kind_, bool longNames_) : errorCode(0), kind(kind_), longNames(longNames_)
{
    DriverManager::registerDriver(this);
}

IO_Driver::~IO_Driver()
{
}

// The count is kept by the driver manager, not in the driver. Returning this lets a caller take a
// use and keep the pointer in one step.
IO_Driver* IO_Driver::acquire()
{
    DriverManager::acquire(this);
    return this;
}

// After a true answer the driver is deleted, so the caller must not touch it again.
bool IO_Driver::release()
{
    return DriverManager::release(this);
}

bool IO_Driver::usesDosAttributes()
{
    return false;
}

void IO_Driver::setLongNames(bool on)
{
    longNames = on;
}

// These defaults serve a driver that keeps no rights: ENOSYS and nothing changed.
bool IO_Driver::setRights(const char* /*path*/, const IO_FileRights* /*rights*/)
{
    errorCode = ENOSYS;
    return false;
}

IO_FileRights* IO_Driver::getRights(const char* /*path*/)
{
    errorCode = ENOSYS;
    return nullptr;
}

// The four typed opens default to kIoTypeNotSupported, so a driver overrides only the kinds it can
// open, and open reaches them by type.
IO_File* IO_Driver::openFile(const char* /*path*/, unsigned /*mode*/, const char* /*stream*/,
                             const IO_FileRights* /*rights*/, const char* /*shortName*/)
{
    errorCode = kIoTypeNotSupported;
    return nullptr;
}

IO_File* IO_Driver::openSymLink(const char* /*path*/, unsigned /*mode*/, const char* /*stream*/,
                                const IO_FileRights* /*rights*/)
{
    errorCode = kIoTypeNotSupported;
    return nullptr;
}

IO_File* IO_Driver::openDevice(const char* /*path*/, unsigned /*mode*/,
                               IO_DirEntry::T_FileType /*type*/, const char* /*stream*/,
                               const IO_FileRights* /*rights*/)
{
    errorCode = kIoTypeNotSupported;
    return nullptr;
}

IO_File* IO_Driver::openIpc(const char* /*path*/, unsigned /*mode*/,
                            IO_DirEntry::T_FileType /*type*/, const char* /*stream*/,
                            const IO_FileRights* /*rights*/)
{
    errorCode = kIoTypeNotSupported;
    return nullptr;
}

IO_File* IO_Driver::open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                         const char* stream, const IO_FileRights* rights, const char* shortName)
{
    // Clearing first means that an error seen after the call belongs to this call. For example,
    // type kFileCharDevice (4) goes to openDevice with the type passed on, so one override can
    // tell block devices from character devices.
    clearError();
    switch (type) {
    case IO_DirEntry::kFileRegular:
        return openFile(path, mode, stream, rights, shortName);
    case IO_DirEntry::kFileDirectory:
        errorCode = EINVAL;
        return nullptr;
    case IO_DirEntry::kFileSymLink:
        return openSymLink(path, mode, stream, rights);
    case IO_DirEntry::kFileBlockDevice:
    case IO_DirEntry::kFileCharDevice:
        return openDevice(path, mode, type, stream, rights);
    case IO_DirEntry::kFileFifo:
    case IO_DirEntry::kFileSocket:
        return openIpc(path, mode, type, stream, rights);
    default:
        // Above 6, and any negative number that slips in.
        errorCode = kIoTypeNotSupported;
        return nullptr;
    }
}

bool IO_Driver::closeFile(IO_File** holder)
{
    // A null holder, or one holding no file, sets EINVAL and touches no file.
    if (holder == nullptr || *holder == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    // Emptied first, so the holder never points at a deleted file.
    IO_File* file = *holder;
    *holder = nullptr;
    // The file is deleted whatever close answers, so a failed close still frees it. Its error
    // stays in errorCode for the caller.
    bool closed = file->close();
    delete file;
    return closed;
}

bool IO_Driver::removeFile(const char* /*path*/)
{
    errorCode = ENOSYS;
    return false;
}

bool IO_Driver::removeDirectory(const char* /*path*/)
{
    errorCode = ENOSYS;
    return false;
}

bool IO_Driver::closeDirectory(IO_Dir** holder)
{
    // This keeps the same order as closeFile: the holder is emptied before close and delete, so
    // the caller's pointer never dangles even when close fails.
    if (holder == nullptr || *holder == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    IO_Dir* directory = *holder;
    *holder = nullptr;
    bool closed = directory->close();
    delete directory;
    return closed;
}

// flush and syncDirectoryOf answer true by default, because a driver with nothing pending has
// nothing to write.
bool IO_Driver::flush()
{
    return true;
}

bool IO_Driver::syncDirectoryOf(const char* /*path*/)
{
    return true;
}

// By default a driver reports 0 free bytes and no volume label.
uint64_t IO_Driver::getFreeSize(const char* /*path*/)
{
    return 0;
}

char* IO_Driver::getVolumeName(const char* /*path*/)
{
    return nullptr;
}

const char* IO_Driver::getErrorText()
{
    // getErrorText is virtual, so derived drivers answer their own codes first and end here with
    // the shared table.
    return ioErrorText(errorCode);
}

void IO_Driver::clearError()
{
    errorCode = 0;
}

int IO_Driver::getFilesystemType(const char* /*path*/)
{
    // The path is ignored: outside the host, a driver has one kind, fixed at construction.
    return kind;
}

Support_Bloc* IO_Driver::getSupport()
{
    return nullptr;
}

// For example, with current directory "/docs" and name "a.txt", the answer is the two joined by
// '/'. An absolute name is copied without asking for the current directory.
char* IO_Driver::getAbsolutePath(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (isAbsolutePath(name))
        return duplicateString(name);
    char* current = getCurrentDirectory();
    // An empty current directory counts as none: it is freed like a null one, and the call fails
    // with EINVAL.
    if (current == nullptr || current[0] == '\0') {
        free(current);
        errorCode = EINVAL;
        return nullptr;
    }
    char* path = joinPathWith(current, name, false, pathSeparator());
    free(current);
    return path;
}

// Only the host's own paths take the host's separator: a mounted
// filesystem's paths are separated by '/' in every build.
char IO_Driver::pathSeparator() const
{
    return kind == kDriverHost ? kHostPathSeparator : '/';
}

int IO_Driver::pickErrorCode(int code)
{
    // Only 0 and -1 give way to the stored code. For example, pickErrorCode(-1) with errorCode
    // ENOENT gives ENOENT, pickErrorCode(EIO) gives EIO whatever is stored, and -1 comes back when
    // nothing is stored.
    if ((code == 0 || code == -1) && errorCode != 0)
        return errorCode;
    return code;
}

char* IO_Driver::formatError(const char* format)
{
    // With no error set, null is passed, so the formatter writes its own "unknown error code";
    // because getErrorText is virtual, a derived driver's texts appear.
    return formatWithErrorText(format, errorCode != 0 ? getErrorText() : nullptr);
}

char* IO_Driver::formatErrorMessage(const char* format, const char* name, bool newLine,
                                    unsigned width)
{
    // The unknown-error text comes from messageText here, because ::formatErrorMessage turns a
    // null error into an empty part rather than a fallback text.
    const char* text = errorCode != 0 ? getErrorText() : messageText(msgIoUnknownErrorCode);
    return ::formatErrorMessage(format, text, name, newLine, width);
}
