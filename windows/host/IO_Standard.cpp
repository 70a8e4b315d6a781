// IO_Standard.cpp -- the Windows host filesystem driver: names decoded at
// the boundary, last errors kept as the driver's errno code.
#include "windows/host/IO_Standard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/NameCompare.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/FatWidth.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "windows/devices/DriveLetters.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/host/HostFileCalls.h"
#include "windows/host/HostPath.h"
#include "windows/host/IO_DirStd.h"
#include "windows/host/IO_FileStd.h"
#include "windows/host/LastErrorMapping.h"
#include "windows/host/WideUnits.h"

namespace {

// Access and disposition of each open mode.
struct T_OpenMode
{
    DWORD access;
    DWORD disposition;
};

// Indexed by open mode. Index 0 only reads an existing file, indexes 1 and 2 read and write an
// existing one, index 3 truncates an existing one and index 4 always creates. openHostFile checks
// the mode against kOpenModeLast before it indexes the table.
const T_OpenMode kOpenModes[kOpenModeLast + 1] = {
    { GENERIC_READ, OPEN_EXISTING },
    { GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING },
    { GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING },
    { GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING },
    { GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS },
};

// Longest name the system takes without the extended-length prefix.
const size_t kLongestPlainName = 259;

// The DOS attributes a rights record carries.
const DWORD kDosAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN
                             | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool isDriveCharacter(char c)
{
    return c >= 'A' && c <= 'z';
}

char upperLetter(char c)
{
    // Only ASCII lower-case letters move; anything else is returned unchanged.
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// errno of the last error, never 0 for a call that failed.
int failureErrno(int fallback)
{
    // When the last error maps to 0, the fallback is returned, so a failed call never reports
    // success.
    int cause = errnoFromLastError(fallback);
    return cause != 0 ? cause : fallback;
}

// Returns the owned escaped form of the current directory, null when it
// cannot be read. Each size is asked first, then the text read.
char* currentDirectoryText(bool wide)
{
    char* escaped = nullptr;
    if (wide) {
        // Asked with no buffer, GetCurrentDirectoryW returns the size the text needs. A second
        // answer of 0, or one larger than that size because the directory changed between the
        // calls, counts as a failure and gives null.
        DWORD size = GetCurrentDirectoryW(0, nullptr);
        wchar_t* current = (wchar_t*)allocMemory(((size_t)size + 1) * sizeof(wchar_t));
        DWORD got = size != 0 ? GetCurrentDirectoryW(size + 1, current) : 0;
        if (got != 0 && got <= size) {
            // The same two-step ask is used for the full path name, and the same test against the
            // size first given.
            DWORD fullSize = GetFullPathNameW(current, 0, nullptr, nullptr);
            wchar_t* full = (wchar_t*)allocMemory(((size_t)fullSize + 1) * sizeof(wchar_t));
            DWORD fullGot = fullSize != 0 ? GetFullPathNameW(current, fullSize + 1, full, nullptr) : 0;
            if (fullGot != 0 && fullGot <= fullSize) {
                // Escapes exactly fullGot units, without the closing 0.
                size_t escapedSize = escapedNameUtf16Size(fullGot);
                escaped = (char*)allocMemory(escapedSize);
                escapeNameUtf16(asUnits(full), fullGot, true, false, escaped, escapedSize);
            }
            free(full);
        }
        free(current);
        return escaped;
    }
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    char* current = (char*)allocMemory(((size_t)size + 1) * 2);
    DWORD got = size != 0 ? GetCurrentDirectoryA(size + 1, current) : 0;
    if (got != 0 && got <= size) {
        DWORD fullSize = GetFullPathNameA(current, 0, nullptr, nullptr);
        char* full = (char*)allocMemory(((size_t)fullSize + 1) * 2);
        DWORD fullGot = fullSize != 0 ? GetFullPathNameA(current, fullSize + 1, full, nullptr) : 0;
        if (fullGot != 0 && fullGot <= fullSize) {
            // Ends the text at fullGot so that escapeName, which reads up to a 0, stops there.
            full[fullGot] = '\0';
            size_t escapedSize = escapedNameSize(fullGot);
            escaped = (char*)allocMemory(escapedSize);
            escapeName(full, true, false, escaped, escapedSize);
        }
        free(full);
    }
    free(current);
    return escaped;
}

}  // namespace

// The mode is chosen once here; every HostPath this driver builds uses it.
IO_Standard::IO_Standard(bool longNames)
    : IO_Driver(kDriverHost, longNames), wideCalls(currentHostDeviceCalls()->isWindowsNT())
{
}

IO_Standard::~IO_Standard()
{
}

// ---- services of the host driver ----------------------------------------------

bool IO_Standard::decodePath(const char* name, HostPath* path)
{
    return path->decode(this, name);
}

bool IO_Standard::isDirectory(const HostPath& path)
{
    // Sets both errno and errorCode: a missing path gives its mapped errno or ENOENT, and a path
    // that is not a directory gives ENOTDIR.
    SetLastError(0);
    DWORD attributes = hostFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = failureErrno(ENOENT);
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
    } else {
        return true;
    }
    errorCode = errno;
    return false;
}

char IO_Standard::currentDriveLetter()
{
    // Falls back to 'A' when the current directory does not start with a drive letter and colon,
    // as with a "\\server\share" directory or the "\" given when the directory cannot be read.
    char* current = getCurrentDirectory();
    char letter = 'A';
    if (current[0] >= 'A' && current[0] <= '`' && current[1] == ':')
        letter = current[0];
    free(current);
    return letter;
}

char IO_Standard::driveLetterOf(const char* name)
{
    // "d:\x" gives 'D'; a null name, or one without a drive, gives the current drive's letter.
    char letter = name != nullptr && isDriveCharacter(name[0]) && name[1] == ':'
                      ? name[0]
                      : currentDriveLetter();
    return upperLetter(letter);
}

HANDLE IO_Standard::openHostFile(const char* name, unsigned mode, const char* stream)
{
    clearError();
    HostPath path(wideCalls);
    if (!decodePath(name, &path))
        return INVALID_HANDLE_VALUE;
    HostPath streamName(wideCalls);
    int cause = 0;
    // A refused stream name becomes EINVAL and the name is still built with an empty stream, but
    // the open is refused below; a refused path keeps the code that decoding set.
    if (stream != nullptr && !decodePath(stream, &streamName)) {
        cause = EINVAL;
        streamName.truncate(0);
    }
    HostPath full(wideCalls);
    buildHostFileName(path, stream != nullptr ? &streamName : nullptr, &full);
    // The mode is checked before the table is indexed by it.
    if (mode > kOpenModeLast)
        cause = EINVAL;
    if (cause != 0) {
        errorCode = cause;
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(0);
    HANDLE handle = createHostFile(full, kOpenModes[mode].access, kOpenModes[mode].disposition);
    if (handle == INVALID_HANDLE_VALUE)
        errorCode = failureErrno(ENOENT);
    return handle;
}

void IO_Standard::buildHostFileName(const HostPath& path, const HostPath* stream, HostPath* full)
{
    size_t streamLength = stream != nullptr ? stream->length() : 0;
    // A one-letter file "a" with stream "s" becomes ".\a:s". Only wide paths that start with a
    // drive letter get the long-name prefix: "C:\..." of 250 units with a 10-unit stream gives 250
    // + 10 + 1 = 261 > 259, so it is opened as "\\?\C:\...:s". Relative and UNC names never get
    // the prefix.
    if (stream != nullptr && path.length() == 1) {
        // "x:s" would name drive X: the one-letter file is made relative.
        full->appendText(".\\");
    } else if (full->isWide() && path.length() + streamLength + 1 > kLongestPlainName
               && isDriveCharacter((char)path.at(0)) && path.at(1) == ':'
               && (path.at(2) == '\\' || path.length() == 2)) {
        full->appendText("\\\\?\\");
    }
    full->append(path);
    if (stream != nullptr) {
        full->appendText(":");
        full->append(*stream);
    }
}

bool IO_Standard::isRemovableMedium(IO_Driver* driver, const char* name, bool* removable)
{
    IO_Standard* host = static_cast<IO_Standard*>(driver);
    *removable = false;
    HostPath path(host->wideCalls);
    if (!host->decodePath(name, &path))
        return false;
    char letter = host->driveLetterOf(name);
    host->clearError();
    if (probeDriveLetter(letter, removable))
        return true;
    int cause = errnoFromLastError(EINVAL);
    // The last error is tried first, then errno, then EINVAL, so a failure never reports error 0.
    host->errorCode = cause != 0 ? cause : (errno != 0 ? errno : EINVAL);
    return false;
}

// ---- driver operations --------------------------------------------------------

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
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return false;
    // Trailing separators are cut so that "dir\" sets the directory's own attributes.
    host.stripTrailingSeparators();
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool archive = false;
    if (rights != nullptr)
        rights->getDos(&readOnly, &hidden, &system, &archive);
    clearError();
    bool done = false;
    if (rights == nullptr) {
        errorCode = EINVAL;
    } else {
        DWORD attributes = (readOnly ? FILE_ATTRIBUTE_READONLY : 0)
                           | (hidden ? FILE_ATTRIBUTE_HIDDEN : 0)
                           | (system ? FILE_ATTRIBUTE_SYSTEM : 0)
                           | (archive ? FILE_ATTRIBUTE_ARCHIVE : 0);
        // When no DOS bit is asked for, FILE_ATTRIBUTE_NORMAL is passed, since the Win32 call
        // takes it to mean none of the others.
        done = setHostFileAttributes(host, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
        if (!done)
            errorCode = failureErrno(ENOENT);
    }
    // Modification is announced whether or not the change took effect.
    IO_Wrapper::notifyModification();
    return done;
}

IO_FileRights* IO_Standard::getRights(const char* path)
{
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return nullptr;
    host.stripTrailingSeparators();
    clearError();
    DWORD attributes = hostFileAttributes(host);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errorCode = failureErrno(ENOENT);
        return nullptr;
    }
    IO_FileRights* rights = new IO_FileRights;
    // Only the four DOS bits are carried over; the directory bit and all the others are dropped.
    rights->initDos((attributes & FILE_ATTRIBUTE_READONLY) != 0,
                    (attributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                    (attributes & FILE_ATTRIBUTE_SYSTEM) != 0,
                    (attributes & FILE_ATTRIBUTE_ARCHIVE) != 0);
    return rights;
}

IO_File* IO_Standard::openFile(const char* path, unsigned mode, const char* stream,
                               const IO_FileRights* /*rights*/, const char* /*shortName*/)
{
    clearError();
    // A path already in the open list is refused as busy. Only absolute paths are ever added, so a
    // relative name is never found there.
    if (path != nullptr
        && findName(path, openFiles.getItems(), openFiles.getSize(), false) < openFiles.getSize()) {
        errorCode = kIoAlreadyOpen;
        return nullptr;
    }
    // For these modes, modification is announced whether the open succeeds or fails.
    bool changes = mode == kOpenEmpty || mode == kOpenCreate;
    // The drive is taken from the name before opening, so the file's block size can be the drive's
    // cluster size.
    char letter = driveLetterOf(path);
    HANDLE handle = openHostFile(path, mode, stream);
    if (handle == INVALID_HANDLE_VALUE) {
        if (changes)
            IO_Wrapper::notifyModification();
        return nullptr;
    }
    uint64_t size = 0;
    // Only modes that keep the content read the size; emptied or created files start at 0.
    if (!changes) {
        SetLastError(0);
        DWORD high = 0;
        DWORD low = GetFileSize(handle, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != 0) {
            errorCode = failureErrno(EBADF);
            CloseHandle(handle);
            return nullptr;
        }
        size = (uint64_t)high << 32 | low;
    }
    IO_FileStd* file = new IO_FileStd(this, path, mode, handle, size, driveClusterBytes(letter));
    if (isAbsolutePath(path))
        openFiles.add(path);
    // In append mode the file starts at its end. If that seek fails, closeFile removes the name
    // from the open list and clears the error, so the seek's error is put back afterwards.
    if (mode == kOpenAppend && !file->seek(size)) {
        int cause = errorCode;
        IO_File* opened = file;
        closeFile(&opened);
        errorCode = cause;
        return nullptr;
    }
    if (changes)
        IO_Wrapper::notifyModification();
    return file;
}

bool IO_Standard::closeFile(IO_File** holder)
{
    if (holder != nullptr && *holder != nullptr) {
        // Only IO_FileStd files carry a name to take off the open list; every file then goes to
        // the base close.
        IO_FileStd* file = dynamic_cast<IO_FileStd*>(*holder);
        if (file != nullptr && file->name != nullptr) {
            size_t index = findName(file->name, openFiles.getItems(), openFiles.getSize(), false);
            if (index < openFiles.getSize())
                openFiles.remove(index);
        }
    }
    return IO_Driver::closeFile(holder);
}

bool IO_Standard::removeFile(const char* path)
{
    clearError();
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return false;
    // "name\" names a directory: never delete the file "name" for it.
    if (host.stripTrailingSeparators()) {
        errorCode = EINVAL;
        return false;
    }
    bool done = deleteHostFile(host);
    errorCode = done ? 0 : failureErrno(ENOENT);
    IO_Wrapper::notifyModification();
    return done;
}

bool IO_Standard::removeDirectory(const char* path)
{
    clearError();
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return false;
    // Cut so that "dir\" removes the directory itself.
    host.stripTrailingSeparators();
    bool done = removeHostDirectory(host);
    errorCode = done ? 0 : failureErrno(ENOENT);
    IO_Wrapper::notifyModification();
    return done;
}

bool IO_Standard::checkAccess(const char* path, unsigned access)
{
    clearError();
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return false;
    // A trailing separator adds the demand that the path be a directory: "file.txt\" fails with
    // ENOTDIR.
    if (host.stripTrailingSeparators())
        access |= kAccessDirectory;
    DWORD attributes = hostFileAttributes(host);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errorCode = failureErrno(ENOENT);
        return false;
    }
    // Read and execute need nothing more than the file's existence.
    int cause = 0;
    // A read-only, hidden or system attribute refuses write access. The directory test comes
    // second, so ENOTDIR wins when both fail.
    if ((access & kAccessWrite) != 0
        && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
        cause = EACCES;
    if ((access & kAccessDirectory) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        cause = ENOTDIR;
    errorCode = cause;
    return cause == 0;
}

bool IO_Standard::getFileType(const char* path, IO_DirEntry::T_FileType* type)
{
    clearError();
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return false;
    bool stripped = host.stripTrailingSeparators();
    DWORD attributes = hostFileAttributes(host);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errorCode = failureErrno(ENOENT);
        return false;
    }
    bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    *type = directory ? IO_DirEntry::kFileDirectory : IO_DirEntry::kFileRegular;
    // The type is still written out when a name with a trailing separator turns out to be a file.
    if (stripped && !directory) {
        errorCode = ENOTDIR;
        return false;
    }
    return true;
}

bool IO_Standard::makeDirectory(const char* path, const IO_FileRights* /*rights*/,
                                const char* /*shortName*/)
{
    clearError();
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return false;
    host.stripTrailingSeparators();
    bool done = createHostDirectory(host);
    if (!done)
        errorCode = failureErrno(ENOENT);
    IO_Wrapper::notifyModification();
    return done;
}

IO_Dir* IO_Standard::openDirectory(const char* path)
{
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return nullptr;
    // Cleared only after decoding, so a decoding refusal keeps its code; isDirectory sets the code
    // for a missing path or a file.
    clearError();
    host.stripTrailingSeparators();
    if (!isDirectory(host))
        return nullptr;
    // The directory copies the path with its trailing separators already cut.
    return new IO_DirStd(this, wideCalls, host);
}

bool IO_Standard::changeDirectory(const char* path)
{
    HostPath host(wideCalls);
    if (!decodePath(path, &host))
        return false;
    clearError();
    host.stripTrailingSeparators();
    if (!isDirectory(host))
        return false;
    if (!setHostCurrentDirectory(host)) {
        errorCode = failureErrno(ENOENT);
        return false;
    }
    return true;
}

char* IO_Standard::getCurrentDirectory()
{
    char* current = currentDirectoryText(wideCalls);
    // The caller always gets text to free: "\" when the directory cannot be read.
    if (current == nullptr)
        return duplicateString("\\");
    if (current[0] >= 'a' && current[0] <= 'z' && current[1] == ':')
        current[0] = upperLetter(current[0]);
    return current;
}

bool IO_Standard::isAbsolutePath(const char* path)
{
    if (path == nullptr)
        return false;
    char first = upperLetter(path[0]);
    // Only the drive letter and colon are checked: "d:file" counts as absolute, while "\dir" and
    // UNC names do not.
    return first >= 'A' && first <= '`' && path[1] == ':';
}

bool IO_Standard::flush()
{
    clearError();
    // fflush(nullptr) flushes every C stdio output stream; host file handles are flushed through
    // their own files.
    bool done = fflush(nullptr) == 0;
    if (!done)
        errorCode = errno != 0 ? errno : EIO;
    IO_Wrapper::notifyModification();
    return done;
}

// Clears the error and gives the drive letter of a name that decodes;
// false with the refusal in the error code.
static bool driveOfName(IO_Standard* driver, const char* path, char* letter)
{
    // The name is decoded only to refuse it; the drive is then read from its first two characters.
    driver->clearError();
    HostPath host(driver->wideCalls);
    if (!driver->decodePath(path, &host))
        return false;
    *letter = driver->driveLetterOf(path);
    return true;
}

uint64_t IO_Standard::getFreeSize(const char* path)
{
    char letter = 0;
    uint64_t bytes = 0;
    if (!driveOfName(this, path, &letter))
        return 0;
    if (!driveFreeBytes(letter, &bytes)) {
        errorCode = failureErrno(EINVAL);
        return 0;
    }
    return bytes;
}

uint64_t IO_Standard::getTotalSize(const char* path)
{
    char letter = 0;
    uint64_t bytes = 0;
    if (!driveOfName(this, path, &letter))
        return 0;
    if (!driveTotalBytes(letter, &bytes)) {
        errorCode = failureErrno(EINVAL);
        return 0;
    }
    return bytes;
}

uint32_t IO_Standard::getBlockSize(const char* path)
{
    char letter = 0;
    if (!driveOfName(this, path, &letter))
        return 0;
    uint32_t bytes = driveClusterBytes(letter);
    // A cluster size of 0 is taken as a failure to read the drive.
    if (bytes == 0)
        errorCode = failureErrno(EINVAL);
    return bytes;
}

char* IO_Standard::getVolumeName(const char* path)
{
    // The name is not decoded here; only its first two characters choose the drive.
    char letter = driveLetterOf(path);
    clearError();
    char* label = driveVolumeLabel(letter);
    if (label == nullptr)
        errorCode = errnoFromLastError(EINVAL);
    return label;
}

void IO_Standard::clearError()
{
    // All three error stores are cleared, so the errno and last-error checks that follow see only
    // the calls made after this.
    IO_Driver::clearError();
    errno = 0;
    SetLastError(0);
}

int IO_Standard::getFilesystemType(const char* path)
{
    HostPath host(wideCalls);
    // A name that does not decode is answered with the plain host type.
    if (!decodePath(path, &host))
        return kDriverHost;
    char letter = driveLetterOf(path);
    // Asks about the drive's root, "X:\", and never about the path itself.
    char root[4] = { letter, ':', '\\', '\0' };
    char volumeName[256];
    char filesystem[64];
    // A failed query leaves the name empty, so neither prefix below can match.
    if (!GetVolumeInformationA(root, volumeName, sizeof(volumeName), nullptr, nullptr, nullptr,
                               filesystem, sizeof(filesystem)))
        filesystem[0] = '\0';
    if (strncmp(filesystem, "FAT", 3) == 0)
        return fatKindOfClusterCount(driveClusterCount(letter));
    if (strncmp(filesystem, "NTFS", 4) == 0)
        return kDriverNtfs;
    // Other or unknown file systems count as NTFS on hosts using wide calls and as the plain host
    // type otherwise.
    return wideCalls ? kDriverNtfs : kDriverHost;
}

IO_Driver* createStandardDriver(Support_Bloc* support, bool* failed,
                                IO_DriverCreateParam* /*param*/)
{
    // The host filesystem is never built over a support.
    if (support != nullptr) {
        // A support cannot carry this driver, so it is refused and failed is set when the caller
        // asked for it.
        if (failed != nullptr)
            *failed = true;
        return nullptr;
    }
    return new IO_Standard(true);
}

void registerStandardDriver()
{
    // Only the create function is registered; the other two slots are left null.
    DriverManager::T_DriverType type = { createStandardDriver, nullptr, nullptr };
    DriverManager::registerDriverType(kDriverHost, type);
}
