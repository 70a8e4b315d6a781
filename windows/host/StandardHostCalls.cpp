// StandardHostCalls.cpp -- the Windows calls of the host filesystem driver:
// names decoded at the boundary, last errors kept as the driver's errno
// code.
#include "imaging/io/StandardHostCalls.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/FatWidth.h"
#include "imaging/io/IO_Standard.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "windows/devices/DriveLetters.h"
#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/LastErrorMapping.h"
#include "windows/host/HostFileCalls.h"
#include "windows/host/HostPath.h"
#include "windows/host/IO_DirStd.h"
#include "windows/host/IO_FileStd.h"
#include "windows/host/StandardHostPaths.h"
#include "windows/host/WideUnits.h"

namespace {

// Access and disposition of each open mode.
struct T_OpenMode
{
    DWORD access;
    DWORD disposition;
};

// Indexed by the open mode number; openHostFile rejects any mode above kOpenModeLast before it
// reads this table. The second and third rows are the same, the fourth truncates an existing file,
// and the fifth creates the file or replaces it.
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

// Accepts any byte from 'A' through 'z'. That covers both letter cases and also the six characters
// between 'Z' and 'a'. Callers also check for ':' as the second character.
bool isDriveCharacter(char c)
{
    return c >= 'A' && c <= 'z';
}

char upperLetter(char c)
{
    // Only 'a'..'z' move, so 'c' becomes 'C', while 'C' and '`' come back unchanged.
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// errno of the last error, never 0 for a call that failed.
int failureErrno(int fallback)
{
    // If the mapping gives 0, the fallback takes its place, so the value can always be stored as a
    // failure code.
    int cause = errnoFromLastError(fallback);
    return cause != 0 ? cause : fallback;
}

// Returns the owned escaped form of the current directory, null when it
// cannot be read. Each size is asked first, then the text read.
char* currentDirectoryText(bool wide)
{
    char* escaped = nullptr;
    if (wide) {
        // With no buffer, the call returns the size needed including the terminator. The second
        // call then returns the length without it. A result above size means the directory grew
        // between the two calls, and that case is treated as unreadable.
        DWORD size = GetCurrentDirectoryW(0, nullptr);
        wchar_t* current = (wchar_t*)allocMemory(((size_t)size + 1) * sizeof(wchar_t));
        DWORD got = size != 0 ? GetCurrentDirectoryW(size + 1, current) : 0;
        if (got != 0 && got <= size) {
            // The same two-step sizing is used to turn the current directory into its full form.
            DWORD fullSize = GetFullPathNameW(current, 0, nullptr, nullptr);
            wchar_t* full = (wchar_t*)allocMemory(((size_t)fullSize + 1) * sizeof(wchar_t));
            DWORD fullGot = fullSize != 0 ? GetFullPathNameW(current, fullSize + 1, full, nullptr) : 0;
            if (fullGot != 0 && fullGot <= fullSize) {
                // The escaped form is sized from the UTF-16 length fullGot, so the wide text needs
                // no terminator here.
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
    // The ANSI buffers get two bytes per counted character, not one.
    char* current = (char*)allocMemory(((size_t)size + 1) * 2);
    DWORD got = size != 0 ? GetCurrentDirectoryA(size + 1, current) : 0;
    if (got != 0 && got <= size) {
        DWORD fullSize = GetFullPathNameA(current, 0, nullptr, nullptr);
        char* full = (char*)allocMemory(((size_t)fullSize + 1) * 2);
        DWORD fullGot = fullSize != 0 ? GetFullPathNameA(current, fullSize + 1, full, nullptr) : 0;
        if (fullGot != 0 && fullGot <= fullSize) {
            // escapeName takes no length, so the text must end exactly at fullGot.
            full[fullGot] = '\0';
            size_t escapedSize = escapedNameSize(fullGot);
            escaped = (char*)allocMemory(escapedSize);
            escapeName(full, true, false, escaped, escapedSize);
        }
        free(full);
    }
    free(current);
    // The result is null if any call failed or reported a grown size. The caller owns the buffer.
    return escaped;
}

}  // namespace

// ---- services of the host driver ----------------------------------------------

bool decodeHostPath(IO_Standard* driver, const char* name, HostPath* path)
{
    return path->decode(driver, name);
}

bool isHostDirectory(IO_Standard* driver, const HostPath& path)
{
    // The last error is cleared first so that a stale code is not mapped if the attribute query
    // fails without setting one.
    SetLastError(0);
    DWORD attributes = hostFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // This sets errno as well as the driver's errorCode, since both are kept on the failure
        // path below.
        errno = failureErrno(ENOENT);
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
    } else {
        return true;
    }
    driver->errorCode = errno;
    return false;
}

char hostCurrentDriveLetter(IO_Standard* driver)
{
    // The driver's current directory is an owned string and is freed below.
    char* current = driver->getCurrentDirectory();
    char letter = 'A';
    // Only 'A'..'`' followed by ':' counts, so a lower-case letter leaves the 'A' default.
    if (current[0] >= 'A' && current[0] <= '`' && current[1] == ':')
        letter = current[0];
    free(current);
    return letter;
}

char hostDriveLetterOf(IO_Standard* driver, const char* name)
{
    // For "c:\x" the result is 'C'. A name without "x:" uses the current drive. A null name also
    // falls back to the current drive.
    char letter = name != nullptr && isDriveCharacter(name[0]) && name[1] == ':'
                      ? name[0]
                      : hostCurrentDriveLetter(driver);
    return upperLetter(letter);
}

HANDLE openHostFile(IO_Standard* driver, const char* name, unsigned mode, const char* stream)
{
    // The error is cleared before decoding, so a refusal from decodeHostPath stays in errorCode.
    driver->clearError();
    HostPath path(driver->wideCalls);
    if (!decodeHostPath(driver, name, &path))
        return INVALID_HANDLE_VALUE;
    HostPath streamName(driver->wideCalls);
    int cause = 0;
    // A stream that fails to decode becomes EINVAL, replacing decodeHostPath's code. It is
    // emptied, so the name is still built, and the call stops at the cause check.
    if (stream != nullptr && !decodeHostPath(driver, stream, &streamName)) {
        cause = EINVAL;
        streamName.truncate(0);
    }
    HostPath full(driver->wideCalls);
    buildHostFileName(path, stream != nullptr ? &streamName : nullptr, &full);
    // The mode is checked here, before kOpenModes is indexed with it.
    if (mode > kOpenModeLast)
        cause = EINVAL;
    if (cause != 0) {
        driver->errorCode = cause;
        return INVALID_HANDLE_VALUE;
    }
    // The last error is cleared so that failureErrno maps only what createHostFile leaves. ENOENT
    // stands in if nothing is left.
    SetLastError(0);
    HANDLE handle = createHostFile(full, kOpenModes[mode].access, kOpenModes[mode].disposition);
    if (handle == INVALID_HANDLE_VALUE)
        driver->errorCode = failureErrno(ENOENT);
    return handle;
}

void buildHostFileName(const HostPath& path, const HostPath* stream, HostPath* full)
{
    // streamLength stays 0 when there is no stream, so the length test below counts only the path
    // and the colon slot.
    size_t streamLength = stream != nullptr ? stream->length() : 0;
    // Example: path "a" with stream "s" gives ".\a:s".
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

bool hostIsRemovableMedium(IO_Driver* driver, const char* name, bool* removable)
{
    // This assumes the driver is always an IO_Standard.
    IO_Standard* host = static_cast<IO_Standard*>(driver);
    *removable = false;
    HostPath path(host->wideCalls);
    if (!decodeHostPath(host, name, &path))
        return false;
    char letter = hostDriveLetterOf(host, name);
    // The error is cleared after hostDriveLetterOf, which may read the current directory, so only
    // the probe's outcome counts.
    host->clearError();
    if (probeDriveLetter(letter, removable))
        return true;
    int cause = errnoFromLastError(EINVAL);
    // The code comes from the mapped last error, then errno, then EINVAL, so errorCode is never 0
    // on this path.
    host->errorCode = cause != 0 ? cause : (errno != 0 ? errno : EINVAL);
    return false;
}

// ---- the driver's host calls ---------------------------------------------------

bool hostPathsAreWide()
{
    // Wide (UTF-16) calls are used on Windows NT and the ANSI calls otherwise.
    return currentHostDeviceCalls()->isWindowsNT();
}

// The host filesystem is never built over a support.
bool hostDriverRefused(Support_Bloc* support, IO_DriverCreateParam* /*param*/)
{
    return support != nullptr;
}

void clearHostLastError()
{
    SetLastError(0);
}

bool hostSetRights(IO_Standard* driver, const char* path, const IO_FileRights* rights)
{
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    // "dir\" is set the same way as "dir".
    host.stripTrailingSeparators();
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool archive = false;
    if (rights != nullptr)
        rights->getDos(&readOnly, &hidden, &system, &archive);
    // clearError comes after decoding, so a decode refusal's code survives the early return.
    driver->clearError();
    bool done = false;
    if (rights == nullptr) {
        driver->errorCode = EINVAL;
    } else {
        DWORD attributes = (readOnly ? FILE_ATTRIBUTE_READONLY : 0)
                           | (hidden ? FILE_ATTRIBUTE_HIDDEN : 0)
                           | (system ? FILE_ATTRIBUTE_SYSTEM : 0)
                           | (archive ? FILE_ATTRIBUTE_ARCHIVE : 0);
        // When all four flags are false, FILE_ATTRIBUTE_NORMAL is passed, the value that stands
        // for no attribute.
        done = setHostFileAttributes(host, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
        if (!done)
            driver->errorCode = failureErrno(ENOENT);
    }
    // Modification is announced even when the call failed or rights was null.
    IO_Wrapper::notifyModification();
    return done;
}

IO_FileRights* hostGetRights(IO_Standard* driver, const char* path)
{
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return nullptr;
    host.stripTrailingSeparators();
    driver->clearError();
    // errorCode was cleared above, so on success it stays 0.
    DWORD attributes = hostFileAttributes(host);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        driver->errorCode = failureErrno(ENOENT);
        return nullptr;
    }
    // The caller owns the new record. Only the four DOS bits are carried; the directory bit and
    // others are dropped.
    IO_FileRights* rights = new IO_FileRights;
    rights->initDos((attributes & FILE_ATTRIBUTE_READONLY) != 0,
                    (attributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                    (attributes & FILE_ATTRIBUTE_SYSTEM) != 0,
                    (attributes & FILE_ATTRIBUTE_ARCHIVE) != 0);
    return rights;
}

IO_File* hostOpenRegularFile(IO_Standard* driver, const char* path, unsigned mode, const char* stream,
                             uint64_t* size, bool* changed)
{
    // In the emptying and creating modes, the file's content changes on open.
    bool changes = mode == kOpenEmpty || mode == kOpenCreate;
    // The drive letter is taken before the open, and it gives the cluster size handed to the file
    // object.
    char letter = hostDriveLetterOf(driver, path);
    HANDLE handle = openHostFile(driver, path, mode, stream);
    if (handle == INVALID_HANDLE_VALUE) {
        // Modification is announced even on failure when the mode would have changed the file.
        if (changes)
            IO_Wrapper::notifyModification();
        return nullptr;
    }
    *size = 0;
    // Files opened to empty or create start at size 0, so their size is not asked.
    if (!changes) {
        SetLastError(0);
        DWORD high = 0;
        DWORD low = GetFileSize(handle, &high);
        // A low part equal to INVALID_FILE_SIZE can be a real size. Only a nonzero last error,
        // cleared just before, marks a failure.
        if (low == INVALID_FILE_SIZE && GetLastError() != 0) {
            driver->errorCode = failureErrno(EBADF);
            CloseHandle(handle);
            return nullptr;
        }
        *size = (uint64_t)high << 32 | low;
    }
    *changed = changes;
    // The file object takes the open handle.
    return new IO_FileStd(driver, path, mode, handle, *size, driveClusterBytes(letter));
}

const char* hostListedFileName(IO_Standard* /*driver*/, IO_File* file)
{
    // A file of another class gives null.
    IO_FileStd* regular = dynamic_cast<IO_FileStd*>(file);
    return regular != nullptr ? regular->name : nullptr;
}

// Links, device nodes, FIFOs and sockets: not kinds of driver host.
IO_File* hostOpenSymLink(IO_Standard* driver, const char* path, unsigned mode, const char* stream)
{
    // The qualified call runs IO_Driver's own version and skips any override in IO_Standard,
    // passing null as the last argument. hostOpenDevice and hostOpenIpc do the same.
    return driver->IO_Driver::openSymLink(path, mode, stream, nullptr);
}

IO_File* hostOpenDevice(IO_Standard* driver, const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream)
{
    return driver->IO_Driver::openDevice(path, mode, type, stream, nullptr);
}

IO_File* hostOpenIpc(IO_Standard* driver, const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream)
{
    return driver->IO_Driver::openIpc(path, mode, type, stream, nullptr);
}

bool hostRemoveFile(IO_Standard* driver, const char* path)
{
    driver->clearError();
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    // "name\" names a directory: never delete the file "name" for it.
    if (host.stripTrailingSeparators()) {
        driver->errorCode = EINVAL;
        return false;
    }
    bool done = deleteHostFile(host);
    // errorCode is 0 on success.
    driver->errorCode = done ? 0 : failureErrno(ENOENT);
    IO_Wrapper::notifyModification();
    return done;
}

bool hostRemoveDirectory(IO_Standard* driver, const char* path)
{
    driver->clearError();
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    // Unlike file removal, a trailing separator is accepted here.
    host.stripTrailingSeparators();
    bool done = removeHostDirectory(host);
    driver->errorCode = done ? 0 : failureErrno(ENOENT);
    IO_Wrapper::notifyModification();
    return done;
}

bool hostCheckAccess(IO_Standard* driver, const char* path, unsigned access)
{
    driver->clearError();
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    // A trailing separator demands a directory, so "x\" on a regular file gives ENOTDIR.
    if (host.stripTrailingSeparators())
        access |= kAccessDirectory;
    DWORD attributes = hostFileAttributes(host);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        driver->errorCode = failureErrno(ENOENT);
        return false;
    }
    // Read and execute need nothing more than the file's existence.
    int cause = 0;
    // Write is refused on read-only, hidden or system files.
    if ((access & kAccessWrite) != 0
        && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
        cause = EACCES;
    // When both tests fail, ENOTDIR replaces EACCES.
    if ((access & kAccessDirectory) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        cause = ENOTDIR;
    driver->errorCode = cause;
    return cause == 0;
}

bool hostGetFileType(IO_Standard* driver, const char* path, IO_DirEntry::T_FileType* type)
{
    driver->clearError();
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    bool stripped = host.stripTrailingSeparators();
    DWORD attributes = hostFileAttributes(host);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        driver->errorCode = failureErrno(ENOENT);
        return false;
    }
    bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    *type = directory ? IO_DirEntry::kFileDirectory : IO_DirEntry::kFileRegular;
    if (stripped && !directory) {
        driver->errorCode = ENOTDIR;
        return false;
    }
    return true;
}

bool hostMakeDirectory(IO_Standard* driver, const char* path)
{
    driver->clearError();
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    // A trailing separator is removed before the directory is created.
    host.stripTrailingSeparators();
    bool done = createHostDirectory(host);
    if (!done)
        driver->errorCode = failureErrno(ENOENT);
    IO_Wrapper::notifyModification();
    return done;
}

IO_Dir* hostOpenDirectory(IO_Standard* driver, const char* path)
{
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return nullptr;
    // clearError comes after decoding, so a decode refusal's code is kept.
    driver->clearError();
    host.stripTrailingSeparators();
    if (!isHostDirectory(driver, host))
        return nullptr;
    // The directory object gets the path with trailing separators already removed.
    return new IO_DirStd(driver, driver->wideCalls, host);
}

bool hostChangeDirectory(IO_Standard* driver, const char* path)
{
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    driver->clearError();
    host.stripTrailingSeparators();
    if (!isHostDirectory(driver, host))
        return false;
    // The path was checked as a directory just before, and ENOENT stands in only when the call
    // leaves no mappable error.
    if (!setHostCurrentDirectory(host)) {
        driver->errorCode = failureErrno(ENOENT);
        return false;
    }
    return true;
}

char* hostCurrentDirectory(IO_Standard* driver)
{
    char* current = currentDirectoryText(driver->wideCalls);
    // When the directory cannot be read, the answer is "\", an owned copy like the normal result.
    if (current == nullptr)
        return duplicateString("\\");
    // "c:\x" becomes "C:\x", which matches the upper-case test in hostCurrentDriveLetter.
    if (current[0] >= 'a' && current[0] <= 'z' && current[1] == ':')
        current[0] = upperLetter(current[0]);
    return current;
}

bool hostIsAbsolutePath(const char* path)
{
    if (path == nullptr)
        return false;
    // The first character is folded to upper case before the range test, so "c:" counts.
    // "\\server\x" and "\x" do not; only drive-letter forms are absolute.
    char first = upperLetter(path[0]);
    return first >= 'A' && first <= '`' && path[1] == ':';
}

// NTFS and FAT on Windows keep a new file's directory entry with the
// file's own metadata, which FlushFileBuffers on the file writes back.
bool hostSyncDirectoryOf(IO_Standard* driver, const char* /*path*/)
{
    driver->clearError();
    return true;
}

bool hostFlush(IO_Standard* driver)
{
    // fflush(nullptr) flushes every open C output stream, not the driver's handles.
    bool done = fflush(nullptr) == 0;
    if (!done)
        driver->errorCode = errno != 0 ? errno : EIO;
    return done;
}

// Clears the error and gives the drive letter of a name that decodes;
// false with the refusal in the error code.
static bool driveOfName(IO_Standard* driver, const char* path, char* letter)
{
    driver->clearError();
    HostPath host(driver->wideCalls);
    if (!decodeHostPath(driver, path, &host))
        return false;
    *letter = hostDriveLetterOf(driver, path);
    return true;
}

uint64_t hostFreeSize(IO_Standard* driver, const char* path)
{
    char letter = 0;
    uint64_t bytes = 0;
    if (!driveOfName(driver, path, &letter))
        return 0;
    // The free space is that of the whole drive the name is on.
    if (!driveFreeBytes(letter, &bytes)) {
        driver->errorCode = failureErrno(EINVAL);
        return 0;
    }
    return bytes;
}

uint64_t hostTotalSize(IO_Standard* driver, const char* path)
{
    char letter = 0;
    uint64_t bytes = 0;
    if (!driveOfName(driver, path, &letter))
        return 0;
    // The total size is that of the whole drive, as for the free size.
    if (!driveTotalBytes(letter, &bytes)) {
        driver->errorCode = failureErrno(EINVAL);
        return 0;
    }
    return bytes;
}

uint32_t hostBlockSize(IO_Standard* driver, const char* path)
{
    char letter = 0;
    if (!driveOfName(driver, path, &letter))
        return 0;
    uint32_t bytes = driveClusterBytes(letter);
    // A cluster size of 0 is the only failure mark here.
    if (bytes == 0)
        driver->errorCode = failureErrno(EINVAL);
    return bytes;
}

char* hostVolumeName(IO_Standard* driver, const char* path)
{
    // This function does not decode the name, and the error is cleared after the letter is found.
    char letter = hostDriveLetterOf(driver, path);
    driver->clearError();
    char* label = driveVolumeLabel(letter);
    if (label == nullptr)
        driver->errorCode = errnoFromLastError(EINVAL);
    return label;
}

int hostFilesystemType(IO_Standard* driver, const char* path)
{
    HostPath host(driver->wideCalls);
    // A name that does not decode gives kDriverHost.
    if (!decodeHostPath(driver, path, &host))
        return kDriverHost;
    char letter = hostDriveLetterOf(driver, path);
    // For letter 'C' the root is "C:\".
    char root[4] = { letter, ':', '\\', '\0' };
    char volumeName[256];
    char filesystem[64];
    // The ANSI call is used whether or not the driver uses the wide calls.
    if (!GetVolumeInformationA(root, volumeName, sizeof(volumeName), nullptr, nullptr, nullptr,
                               filesystem, sizeof(filesystem)))
        filesystem[0] = '\0';
    // Every name starting with "FAT" is sorted by its cluster count, not by the name the system
    // gives.
    if (strncmp(filesystem, "FAT", 3) == 0)
        return fatKindOfClusterCount(driveClusterCount(letter));
    if (strncmp(filesystem, "NTFS", 4) == 0)
        return kDriverNtfs;
    // An unknown filesystem counts as NTFS with the wide calls, otherwise as the plain host kind.
    return driver->wideCalls ? kDriverNtfs : kDriverHost;
}
