// StandardHostCalls.cpp -- the Linux calls of the host filesystem driver:
// names decoded at the boundary, host errors kept as the driver's code.
#include "imaging/io/StandardHostCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "host/OwnerChange.h"
#include "imaging/io/FatWidth.h"
#include "imaging/io/IO_Standard.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/ShortName.h"
#include "linux/CanonicalPath.h"
#include "linux/IO_DeviceStd.h"
#include "linux/IO_DirStd.h"
#include "linux/IO_FileStd.h"
#include "linux/IO_IPCStd.h"
#include "linux/IO_SymLinkStd.h"
#include "linux/MountTable.h"
#include "linux/StandardHostPaths.h"

// Longest host path handed to the system, in bytes.
static const size_t kLongestHostPath = 4096;

// statfs answers.
static const uint32_t kFatMagic = 0x4D44;
static const uint32_t kNtfsMagic = 0x5346544E;
static const uint32_t kExt2Magic = 0xEF53;
// These are compared with statfs's f_type cast to 32 bits. The ISO 9660 value is used only by
// hostIsRemovableMedium. FAT and NTFS also mark volumes without owners in hostSetRights.
static const uint32_t kIso9660Magic = 0x9660;

// Block major number of floppy drives.
static const unsigned kFloppyMajor = 2;

// getcwd tries, the buffer doubling after each that is too short.
static const int kCurrentDirectoryTries = 5;

// Host open flags of the open modes. O_NOFOLLOW: the lstat before the open
// refuses links, and nothing may swap one in between.
static const int kOpenFlags[kOpenModeLast + 1] = {
    O_RDONLY,
    O_RDWR,
    O_RDWR,
    O_RDWR | O_TRUNC,
    O_RDWR | O_CREAT | O_TRUNC,
};

// Maps the S_IFMT bits of a mode to the driver's file types, and any other type to kFileOther. The
// callers use lstat, so a link comes back as kFileSymLink, not as its target's type.
static IO_DirEntry::T_FileType typeOfMode(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return IO_DirEntry::kFileRegular;
    case S_IFDIR: return IO_DirEntry::kFileDirectory;
    case S_IFLNK: return IO_DirEntry::kFileSymLink;
    case S_IFBLK: return IO_DirEntry::kFileBlockDevice;
    case S_IFCHR: return IO_DirEntry::kFileCharDevice;
    case S_IFIFO: return IO_DirEntry::kFileFifo;
    case S_IFSOCK: return IO_DirEntry::kFileSocket;
    default: return IO_DirEntry::kFileOther;
    }
}

// Returns an owned escaped copy of a host text.
static char* escapedCopy(const char* hostText, bool keepSeparators)
{
    // The buffer is sized by escapedNameSize from the host text's length, so the escaped form fits
    // even when it is longer. The caller owns the result.
    size_t size = escapedNameSize(strlen(hostText));
    char* escaped = (char*)allocMemory(size);
    escapeName(hostText, keepSeparators, false, escaped, size);
    return escaped;
}

// True when an escape of name decodes to a zero byte, which would end the
// host name early and so name another file.
static bool holdsEscapedZero(const char* name)
{
    // Walks the name one escape or one byte at a time. decodeEscape returns the bytes it took, or
    // 0 when no escape starts here, and a plain byte then moves on by 1.
    for (const char* at = name; *at != '\0';) {
        unsigned value = 0;
        size_t taken = decodeEscape(at, &value);
        if (taken != 0 && value == 0)
            return true;
        at += taken != 0 ? taken : 1;
    }
    return false;
}

// The checks run in this order, each with its own code. A null name gives kIoInvalidNameLength, an
// undecodable one kIoUnicodeName, and a reported slash or an escaped zero kIoInvalidName. A
// decoded path that is empty or longer than 4096 bytes gives kIoInvalidNameLength. The buffer must
// already have room for the decoded text.
bool decodeHostPath(IO_Driver* driver, const char* name, char* buffer)
{
    if (name == nullptr) {
        driver->errorCode = kIoInvalidNameLength;
        return false;
    }
    bool slash = false;
    if (!unescapeName(name, buffer, &slash)) {
        driver->errorCode = kIoUnicodeName;
        return false;
    }
    if (slash || holdsEscapedZero(name)) {
        driver->errorCode = kIoInvalidName;
        return false;
    }
    size_t length = strlen(buffer);
    if (length == 0 || length > kLongestHostPath) {
        driver->errorCode = kIoInvalidNameLength;
        return false;
    }
    return true;
}

char* decodedHostPath(IO_Driver* driver, const char* name)
{
    if (name == nullptr) {
        driver->errorCode = kIoInvalidNameLength;
        return nullptr;
    }
    // The buffer is sized from the escaped length plus one. The caller frees what is returned.
    char* buffer = (char*)allocMemory(strlen(name) + 1);
    if (!decodeHostPath(driver, name, buffer)) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

// This is the shared preparation for an open. It refuses named streams, decodes the path and
// lstat's it into status. A missing entry is accepted only for kOpenCreate, and then *missing is
// set and the path is still returned. Any other lstat failure stores its errno and returns null.
char* hostEntryToOpen(IO_Driver* driver, const char* path, unsigned mode, const char* stream,
                      struct stat64* status, bool* missing)
{
    *missing = false;
    driver->clearError();
    if (stream != nullptr) {
        driver->errorCode = kIoNoSuchStream;
        return nullptr;
    }
    char* hostPath = decodedHostPath(driver, path);
    if (hostPath == nullptr)
        return nullptr;
    if (lstat64(hostPath, status) != 0) {
        int cause = errno;
        if (cause != ENOENT || mode != kOpenCreate) {
            driver->errorCode = cause;
            free(hostPath);
            return nullptr;
        }
        *missing = true;
    }
    return hostPath;
}

// Only append mode moves the new file to size. When that seek fails, the file is closed and null
// is returned. The seek's error code is saved first and put back, so closeFile cannot replace it.
IO_File* placeForAppend(IO_Driver* driver, IO_File* file, unsigned mode, uint64_t size)
{
    if (mode != kOpenAppend || file->seek(size))
        return file;
    int cause = driver->errorCode;
    driver->closeFile(&file);
    driver->errorCode = cause;
    return nullptr;
}

// When decoding or canonicalizing fails, a copy of the name as given is returned instead of null.
// The error code left by the decode stays set.
char* canonicalHostPath(IO_Driver* driver, const char* name)
{
    driver->clearError();
    char* decoded = decodedHostPath(driver, name);
    if (decoded == nullptr)
        return duplicateString(name);
    char* canonical = canonicalizePath(decoded);
    free(decoded);
    if (canonical == nullptr)
        return duplicateString(name);
    char* escaped = escapedCopy(canonical, true);
    free(canonical);
    return escaped;
}

// Decodes the path, finds the device that holds it in the mount table, and returns that device
// escaped. It returns null when the path does not decode or when no mount from the table holds it.
char* hostDeviceOfPath(IO_Driver* driver, const char* name)
{
    driver->clearError();
    char* decoded = decodedHostPath(driver, name);
    if (decoded == nullptr)
        return nullptr;
    char* device = findMountedDevice(decoded);
    free(decoded);
    if (device == nullptr)
        return nullptr;
    char* escaped = escapedCopy(device, true);
    free(device);
    return escaped;
}

bool hostIsRemovableMedium(IO_Driver* driver, const char* name, bool* removable)
{
    // The return value says whether the mounted device was found as a block device. It is then
    // removable if its major number is the floppy major, if the volume's statfs type is ISO 9660,
    // or if the device answers the CD-ROM capability request. With no mounted device, false is
    // returned with *removable false.
    driver->clearError();
    *removable = false;
    char* decoded = decodedHostPath(driver, name);
    if (decoded == nullptr)
        return false;
    char* device = findMountedDevice(decoded);
    if (device == nullptr) {
        free(decoded);
        return false;
    }
    struct stat64 status;
    // errno is cleared so that the code stored at the end is lstat's failure, ENODEV for a device
    // that is not a block device, or 0.
    errno = 0;
    bool found = lstat64(device, &status) == 0;
    if (found && !S_ISBLK(status.st_mode)) {
        errno = ENODEV;
        found = false;
    }
    if (found) {
        struct statfs64 volume;
        if (major(status.st_rdev) == kFloppyMajor) {
            *removable = true;
        } else if (statfs64(decoded, &volume) == 0 && (uint32_t)volume.f_type == kIso9660Magic) {
            *removable = true;
        } else {
            // Only a CD-ROM drive answers the capability request.
            int descriptor = open64(device, O_RDONLY | O_NONBLOCK);
            if (descriptor >= 0) {
                *removable = ioctl(descriptor, CDROM_GET_CAPABILITY, 0) >= 0;
                ::close(descriptor);
            }
        }
        // errno is reset here because the statfs, open and ioctl probes may fail without that
        // failure being an error of the answer.
        errno = 0;
    }
    driver->errorCode = errno;
    free(device);
    free(decoded);
    return found;
}

// The host list is read into a local array first. Only then is directories emptied and filled with
// escaped copies, and null entries are skipped.
StringArray& listEscapedMountDirectories(StringArray& directories)
{
    StringArray hostDirectories;
    listMountDirectories(hostDirectories);
    directories.removeAll();
    for (size_t i = 0; i < hostDirectories.getSize(); ++i) {
        const char* directory = hostDirectories[i];
        if (directory == nullptr)
            continue;
        char* escaped = escapedCopy(directory, true);
        directories.add(escaped);
        free(escaped);
    }
    return directories;
}

// Uses lstat, so a link to a directory counts as not a directory. ENOTDIR is then set both in
// errno and in the error code.
bool isHostDirectory(IO_Driver* driver, const char* hostPath)
{
    struct stat64 status;
    errno = 0;
    if (lstat64(hostPath, &status) != 0) {
        driver->errorCode = errno;
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        driver->errorCode = ENOTDIR;
        return false;
    }
    return true;
}

// Cuts every '/' from the end but keeps a lone "/". "/a//" becomes "/a" and returns true, while
// "/" stays as it is and returns false. Callers use the result to know that the path ended with a
// separator.
bool stripTrailingSeparators(IO_Driver* /*driver*/, char* hostPath)
{
    size_t length = strlen(hostPath);
    bool cut = false;
    while (length > 1 && hostPath[length - 1] == '/') {
        hostPath[--length] = '\0';
        cut = true;
    }
    return cut;
}

// Builds the entry from lstat's result: the 07777 mode bits, the owner and group, the inode, the
// size and the mtime. The last argument is 0 when name is a valid short name and 1 otherwise.
IO_DirEntry* makeHostDirEntry(const char* name, const struct stat64& status)
{
    IO_FileRights rights;
    rights.initUnix(status.st_mode & 07777, 0, status.st_uid, status.st_gid, 0);
    return new IO_DirEntry((uint64_t)status.st_ino, (uint64_t)status.st_size,
                           (uint64_t)status.st_mtime, typeOfMode(status.st_mode), rights, name,
                           isValidShortName(name, true) ? 0 : 1);
}

// Chooses the driver kind from statfs's type. For FAT, the block count is passed to
// fatKindOfClusterCount. Any type not listed gives the plain host kind.
int hostFilesystemKind(uint64_t type, uint64_t blocks)
{
    switch (type) {
    case kFatMagic:
        return fatKindOfClusterCount(blocks);
    case kNtfsMagic:
        return kDriverNtfs;
    case kExt2Magic:
        return kDriverExt2;
    default:
        return kDriverHost;
    }
}

// ---- the driver's host calls ---------------------------------------------------

bool hostPathsAreWide()
{
    // Host paths here are byte strings, not wide characters.
    return false;
}

// The host driver takes no creation parameter.
bool hostDriverRefused(Support_Bloc* /*support*/, IO_DriverCreateParam* param)
{
    return param != nullptr;
}

// Nothing is kept here to clear: these calls store their errors in the driver's errorCode.
void clearHostLastError()
{
}

bool hostSetRights(IO_Standard* driver, const char* path, const IO_FileRights* rights)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    // Trailing '/' are cut so that lstat and chmod reach "dir/" as "dir".
    stripTrailingSeparators(driver, host);
    driver->clearError();
    struct stat64 status;
    bool done = false;
    if (rights == nullptr) {
        driver->errorCode = EINVAL;
    } else if (lstat64(host, &status) != 0) {
        driver->errorCode = errno;
    } else {
        // The values start from the file's current mode and owners before getUnix fills them in.
        uint32_t mode = status.st_mode & 07777;
        uint32_t flags = 0;
        uint32_t owner = status.st_uid;
        uint32_t group = status.st_gid;
        uint32_t author = 0;
        rights->getUnix(&mode, &flags, &owner, &group, &author);
        done = true;
        // Owners go first: giving a file away clears its set-user and
        // set-group bits, which the mode then puts back. A process that may
        // not give files away keeps them as its own, without an error. A
        // file that has its owners already is not given to them again.
        bool givenAway = owner != status.st_uid || group != status.st_gid;
        // lchown changes a link's own owner, never its target's.
        if (givenAway && mayChangeOwners() && lchown(host, owner, group) != 0) {
            int cause = errno;
            // FAT and NTFS mounts keep no owners: refusing them is no fault.
            struct statfs64 volume;
            bool ownerless = statfs64(host, &volume) == 0
                             && ((uint32_t)volume.f_type == kFatMagic
                                 || (uint32_t)volume.f_type == kNtfsMagic);
            if (!ownerless) {
                driver->errorCode = cause;
                done = false;
            }
        }
        // A link's own mode cannot change; chmod would reach its target.
        if (!S_ISLNK(status.st_mode) && chmod(host, mode & 07777) != 0) {
            driver->errorCode = errno;
            done = false;
        }
    }
    // The modification is announced even when rights was null or a step failed.
    IO_Wrapper::notifyModification();
    free(host);
    return done;
}

// Returns a new IO_FileRights owned by the caller, filled from lstat. It returns null, with errno
// as the error code, when the path cannot be decoded or read.
IO_FileRights* hostGetRights(IO_Standard* driver, const char* path)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return nullptr;
    stripTrailingSeparators(driver, host);
    struct stat64 status;
    IO_FileRights* rights = nullptr;
    if (lstat64(host, &status) == 0) {
        rights = new IO_FileRights;
        rights->initUnix(status.st_mode & 07777, 0, status.st_uid, status.st_gid, 0);
    } else {
        driver->errorCode = errno;
    }
    free(host);
    return rights;
}

IO_File* hostOpenRegularFile(IO_Standard* driver, const char* path, unsigned mode, const char* stream,
                             uint64_t* size, bool* changed)
{
    if (stream != nullptr) {
        driver->errorCode = kIoNoSuchStream;
        return nullptr;
    }
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return nullptr;
    // The mode indexes kOpenFlags, so any mode above kOpenModeLast is refused before the table is
    // read.
    if (mode > kOpenModeLast) {
        driver->errorCode = EINVAL;
        free(host);
        return nullptr;
    }
    struct stat64 status;
    uint32_t blockSize = 0;
    bool created = false;
    *size = 0;
    if (lstat64(host, &status) != 0) {
        // A missing file is accepted only in create mode, and it is marked as created.
        if (errno != ENOENT || mode != kOpenCreate) {
            driver->errorCode = errno;
            free(host);
            return nullptr;
        }
        created = true;
    } else if (!S_ISREG(status.st_mode)) {
        driver->errorCode = kIoNotSameType;
        free(host);
        return nullptr;
    } else {
        // In the modes that open the file empty, the starting size stays 0.
        if (mode != kOpenEmpty && mode != kOpenCreate)
            *size = (uint64_t)status.st_size;
        // A block size above 0x7ffffffe is replaced by 0x8000, so the value fits the 32-bit field.
        blockSize = status.st_blksize > 0x7ffffffe ? 0x8000 : (uint32_t)status.st_blksize;
    }
    // The 0600 mode is used only when O_CREAT makes the file. errno is saved before free can
    // change it.
    int descriptor = open64(host, kOpenFlags[mode] | O_NOFOLLOW, 0600);
    int cause = errno;
    free(host);
    if (descriptor < 0) {
        driver->errorCode = cause;
        return nullptr;
    }
    *changed = mode == kOpenEmpty || mode == kOpenCreate || created;
    IO_FileStd* file = new IO_FileStd(driver, mode, path, descriptor, *size, blockSize);
    // Set from the flags actually used: true exactly when O_TRUNC was in them.
    file->emptiedAtOpen = (kOpenFlags[mode] & O_TRUNC) != 0;
    return file;
}

IO_File* hostOpenSymLink(IO_Standard* driver, const char* path, unsigned mode, const char* stream)
{
    return IO_SymLinkStd::open(driver, path, mode, stream);
}

IO_File* hostOpenDevice(IO_Standard* driver, const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream)
{
    return IO_DeviceStd::open(driver, path, mode, type, stream);
}

IO_File* hostOpenIpc(IO_Standard* driver, const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream)
{
    return IO_IPCStd::open(driver, path, mode, type, stream);
}

// Only a file opened as IO_FileStd with an absolute name has a listed name; every other file gets
// null.
const char* hostListedFileName(IO_Standard* driver, IO_File* file)
{
    IO_FileStd* regular = dynamic_cast<IO_FileStd*>(file);
    return regular != nullptr && driver->isAbsolutePath(regular->name) ? regular->name : nullptr;
}

bool hostRemoveFile(IO_Standard* driver, const char* path)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    bool done = false;
    // "name/" names a directory: never unlink the file "name" for it.
    if (stripTrailingSeparators(driver, host)) {
        driver->errorCode = EINVAL;
    } else {
        done = unlink(host) == 0;
        // Every outcome, even an unlink(2) failure, is followed by notifyModification.
        driver->errorCode = errno;
        IO_Wrapper::notifyModification();
    }
    free(host);
    return done;
}

// Trailing '/' are cut so "dir/" removes dir. Modification is announced even when rmdir fails.
bool hostRemoveDirectory(IO_Standard* driver, const char* path)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    stripTrailingSeparators(driver, host);
    bool done = rmdir(host) == 0;
    driver->errorCode = errno;
    IO_Wrapper::notifyModification();
    free(host);
    return done;
}

// A trailing '/' adds kAccessDirectory. The other bits go to access(2) as they are, and access is
// also called when no bit at all is asked, as an existence test. "d/" with no other bits is only
// the lstat directory test, while "f" with no bits calls access(f, 0).
bool hostCheckAccess(IO_Standard* driver, const char* path, unsigned access)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    if (stripTrailingSeparators(driver, host))
        access |= kAccessDirectory;
    bool done = true;
    unsigned others = access & ~(unsigned)kAccessDirectory;
    if ((others != 0 || (access & kAccessDirectory) == 0) && ::access(host, (int)others) != 0) {
        driver->errorCode = errno;
        done = false;
    }
    if (done && (access & kAccessDirectory) != 0)
        done = isHostDirectory(driver, host);
    free(host);
    return done;
}

// A path that ended in '/' must be a directory, or the call fails with ENOTDIR. Links are not
// followed, so a link to a directory given as "x/" fails.
bool hostGetFileType(IO_Standard* driver, const char* path, IO_DirEntry::T_FileType* type)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    bool stripped = stripTrailingSeparators(driver, host);
    struct stat64 status;
    bool done = lstat64(host, &status) == 0;
    if (!done) {
        driver->errorCode = errno;
    } else {
        *type = typeOfMode(status.st_mode);
        if (stripped && *type != IO_DirEntry::kFileDirectory) {
            driver->errorCode = ENOTDIR;
            done = false;
        }
    }
    free(host);
    return done;
}

// The new directory gets mode 0700, which the process umask can narrow further.
bool hostMakeDirectory(IO_Standard* driver, const char* path)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    stripTrailingSeparators(driver, host);
    bool done = mkdir(host, 0700) == 0;
    driver->errorCode = errno;
    IO_Wrapper::notifyModification();
    free(host);
    return done;
}

// The path goes to IO_DirStd still escaped; no decoding happens here.
IO_Dir* hostOpenDirectory(IO_Standard* driver, const char* path)
{
    driver->clearError();
    return IO_DirStd::open(driver, path);
}

// isHostDirectory uses lstat, so a link to a directory is refused with ENOTDIR before chdir is
// tried.
bool hostChangeDirectory(IO_Standard* driver, const char* path)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    stripTrailingSeparators(driver, host);
    bool done = isHostDirectory(driver, host);
    if (done) {
        done = chdir(host) == 0;
        driver->errorCode = errno;
    }
    free(host);
    return done;
}

// getcwd is tried up to five times, starting with 4096 bytes and doubling after each ERANGE. Any
// other failure, or running out of tries, gives "/". The result is canonicalized and escaped.
char* hostCurrentDirectory(IO_Standard* driver)
{
    driver->clearError();
    size_t size = 4096;
    char* buffer = (char*)allocMemory(size);
    bool got = false;
    for (int attempt = 0; attempt < kCurrentDirectoryTries; ++attempt) {
        if (getcwd(buffer, size) != nullptr) {
            got = true;
            break;
        }
        if (errno != ERANGE)
            break;
        size *= 2;
        buffer = (char*)reallocMemory(buffer, size);
    }
    if (!got) {
        free(buffer);
        return duplicateString("/");
    }
    char* canonical = canonicalizePath(buffer);
    free(buffer);
    char* escaped = escapedCopy(canonical != nullptr ? canonical : "/", true);
    free(canonical);
    return escaped;
}

// A path is absolute only when it begins with '/'; null is not absolute.
bool hostIsAbsolutePath(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// Opens and fsyncs the parent directory of path: "/a/b" gives "/a", "/a" gives "/", and "a" gives
// ".". A failed open or fsync stores errno, or EIO when errno is 0. A failing close counts only
// when fsync had succeeded.
bool hostSyncDirectoryOf(IO_Standard* driver, const char* path)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    stripTrailingSeparators(driver, host);
    char* slash = strrchr(host, '/');
    if (slash == host)
        slash[1] = '\0';
    else if (slash != nullptr)
        *slash = '\0';
    else
        strcpy(host, ".");
    errno = 0;
    int directory = open(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool done = directory >= 0 && fsync(directory) == 0;
    int code = done ? 0 : errno != 0 ? errno : EIO;
    if (directory >= 0 && ::close(directory) != 0 && done) {
        done = false;
        code = errno != 0 ? errno : EIO;
    }
    driver->errorCode = code;
    free(host);
    return done;
}

// fflush(nullptr) flushes every C output stream, then sync runs. Only the fflush result decides
// the return value.
bool hostFlush(IO_Standard* driver)
{
    bool done = fflush(nullptr) == 0;
    if (!done)
        driver->errorCode = errno;
    sync();
    return done;
}

// statfs of an escaped path; false with the error set.
static bool volumeOf(IO_Driver* driver, const char* path, struct statfs64* volume)
{
    driver->clearError();
    char* host = decodedHostPath(driver, path);
    if (host == nullptr)
        return false;
    bool done = statfs64(host, volume) == 0;
    driver->errorCode = errno;
    free(host);
    return done;
}

// The result is the bytes available to ordinary users, f_bsize times f_bavail: 4096 × 1000 gives
// 4096000. A failure also returns 0, and only the error code tells it apart from a full volume.
uint64_t hostFreeSize(IO_Standard* driver, const char* path)
{
    struct statfs64 volume;
    if (!volumeOf(driver, path, &volume))
        return 0;
    return (uint64_t)volume.f_bsize * (uint64_t)volume.f_bavail;
}

uint64_t hostTotalSize(IO_Standard* driver, const char* path)
{
    struct statfs64 volume;
    if (!volumeOf(driver, path, &volume))
        return 0;
    return (uint64_t)volume.f_bsize * (uint64_t)volume.f_blocks;
}

// Returns f_bsize cast to 32 bits, or 0 when statfs fails.
uint32_t hostBlockSize(IO_Standard* driver, const char* path)
{
    struct statfs64 volume;
    if (!volumeOf(driver, path, &volume))
        return 0;
    return (uint32_t)volume.f_bsize;
}

// No volume name is read on this host: this always fails, with ENOSYS.
char* hostVolumeName(IO_Standard* driver, const char* /*path*/)
{
    driver->clearError();
    driver->errorCode = ENOSYS;
    return nullptr;
}

int hostFilesystemType(IO_Standard* driver, const char* path)
{
    struct statfs64 volume;
    if (!volumeOf(driver, path, &volume)) {
        // A volume that cannot be asked is simply not one of ours.
        if (driver->errorCode != kIoUnicodeName && driver->errorCode != kIoInvalidName
            && driver->errorCode != kIoInvalidNameLength)
            driver->clearError();
        return kDriverHost;
    }
    // The type is cast to 32 bits first, matching the 32-bit comparisons made elsewhere in this
    // file.
    return hostFilesystemKind((uint32_t)volume.f_type, (uint64_t)volume.f_blocks);
}
