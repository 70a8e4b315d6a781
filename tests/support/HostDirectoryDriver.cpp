// HostDirectoryDriver.cpp -- the host driver of the tests, fenced into a
// scratch directory.
#include "support/HostDirectoryDriver.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/ShortName.h"

namespace {

// Escapes a whole host path, such as current_, for the driver side. escapedName below does the
// same for one directory entry name; the two differ only in escapeName's second argument.
std::string escaped(const std::string& hostText)
{
    std::vector<char> buffer(escapedNameSize(hostText.size()));
    escapeName(hostText.c_str(), true, false, buffer.data(), buffer.size());
    // The escaped text is copied out up to its terminator, so the buffer's spare room is dropped.
    return buffer.data();
}

std::string escapedName(const char* hostName)
{
    std::vector<char> buffer(escapedNameSize(strlen(hostName)));
    escapeName(hostName, false, false, buffer.data(), buffer.size());
    return buffer.data();
}

// Only the S_IFMT bits choose the type; anything not listed becomes kFileOther.
IO_DirEntry::T_FileType typeOfMode(mode_t mode)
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

// Owns descriptor_ from openFile. The destructor closes it unless close() has already handed it to
// ::close and set it to -1.
class HostFile : public IO_File
{
public:
    HostFile(HostDirectoryDriver* owner, unsigned mode, int descriptor)
        : IO_File(owner, mode), owner_(owner), descriptor_(descriptor) {}

    ~HostFile() override
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    uint64_t read(void* buffer, size_t length) override
    {
        // A planned fault is taken before clearError, so the code it sets is what the caller sees.
        // Every file method here that takes a fault keeps this order.
        if (failIfClosed() || owner_->fault(DriverOp::Read))
            return 0;
        owner_->clearError();
        size_t done = 0;
        // Short reads are repeated until length bytes have arrived, the file ends or an error
        // occurs. The count read so far is returned even after an error, with errorCode set.
        while (done < length) {
            ssize_t n = ::read(descriptor_, (char*)buffer + done, length - done);
            // A read cut off by a signal is simply tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                owner_->setErrorFromErrno();
                break;
            }
            if (n == 0)
                break;
            done += (size_t)n;
        }
        return done;
    }

    uint64_t writeInPlace(const void* data, size_t length) override
    {
        if (failIfClosed())
            return 0;
        if (openMode < kOpenRewrite) {
            owner_->errorCode = kIoInvalidOpenMode;
            return 0;
        }
        if (owner_->fault(DriverOp::WriteInPlace))
            return 0;
        owner_->clearError();
        uint64_t size = getSize();
        uint64_t position = getPosition();
        // Written this way so size - length cannot wrap. With size 100 and length 20, position 80
        // passes and position 90 is refused as a write past the end.
        if (length > size || position > size - length) {
            owner_->errorCode = kIoModifyAfterEnd;
            return 0;
        }
        return writeAll(data, length);
    }

    uint64_t write(const void* data, size_t length) override
    {
        if (failIfClosed())
            return 0;
        // write needs at least kOpenAppend and may grow the file, unlike writeInPlace.
        if (openMode < kOpenAppend) {
            owner_->errorCode = kIoInvalidOpenMode;
            return 0;
        }
        if (owner_->fault(DriverOp::Write))
            return 0;
        owner_->clearError();
        return writeAll(data, length);
    }

    bool seek(uint64_t position) override
    {
        if (failIfClosed() || owner_->fault(DriverOp::Seek))
            return false;
        owner_->clearError();
        // lseek would allow a position past the end, so the driver refuses it before asking the
        // host.
        if (position > getSize()) {
            owner_->errorCode = kIoSeekAfterEnd;
            return false;
        }
        if (lseek(descriptor_, (off_t)position, SEEK_SET) < 0) {
            owner_->setErrorFromErrno();
            return false;
        }
        return true;
    }

    bool flush() override
    {
        if (failIfClosed() || owner_->fault(DriverOp::FileFlush))
            return false;
        owner_->clearError();
        // fdatasync pushes the file's data to the device, not only into the host's cache.
        if (fdatasync(descriptor_) != 0) {
            owner_->setErrorFromErrno();
            return false;
        }
        return true;
    }

    bool truncate() override
    {
        if (failIfClosed())
            return false;
        if (openMode < kOpenAppend) {
            owner_->errorCode = kIoInvalidOpenMode;
            return false;
        }
        if (owner_->fault(DriverOp::Truncate))
            return false;
        owner_->clearError();
        // The file is cut to zero bytes and the position reset to 0, so the next write starts at
        // the beginning.
        if (ftruncate(descriptor_, 0) != 0 || lseek(descriptor_, 0, SEEK_SET) < 0) {
            owner_->setErrorFromErrno();
            return false;
        }
        return true;
    }

    uint64_t getSize() override
    {
        if (failIfClosed())
            return 0;
        struct stat status;
        // A failure returns 0, just like an empty file; only errorCode tells them apart.
        if (fstat(descriptor_, &status) != 0) {
            owner_->setErrorFromErrno();
            return 0;
        }
        return (uint64_t)status.st_size;
    }

    uint64_t getPosition() override
    {
        if (failIfClosed())
            return 0;
        off_t position = lseek(descriptor_, 0, SEEK_CUR);
        if (position < 0) {
            owner_->setErrorFromErrno();
            return 0;
        }
        return (uint64_t)position;
    }

    bool close() override
    {
        if (failIfClosed())
            return false;
        // The file is marked closed and forgets its descriptor before the fault check. That way
        // even a planned failure closes the host descriptor once, and the destructor does not
        // close it again.
        closed = true;
        int descriptor = descriptor_;
        descriptor_ = -1;
        if (owner_->fault(DriverOp::FileClose)) {
            ::close(descriptor);
            return false;
        }
        owner_->clearError();
        if (::close(descriptor) != 0) {
            owner_->setErrorFromErrno();
            return false;
        }
        return true;
    }

private:
    // Repeats short writes until all bytes are out. A write that returns 0 is taken as a full
    // device (ENOSPC), and the count written so far is returned either way.
    uint64_t writeAll(const void* data, size_t length)
    {
        size_t done = 0;
        while (done < length) {
            ssize_t n = ::write(descriptor_, (const char*)data + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                owner_->setErrorFromErrno();
                return done;
            }
            if (n == 0) {
                owner_->errorCode = ENOSPC;
                return done;
            }
            done += (size_t)n;
        }
        return done;
    }

    HostDirectoryDriver* owner_;
    int descriptor_;
};

class HostIterator : public IO_DirIterator
{
public:
    // The directory stream is opened here. When opendir fails, stream_ stays null and each next()
    // reports EIO.
    HostIterator(HostDirectoryDriver* owner, const std::string& hostPath)
        : owner_(owner), hostPath_(hostPath), stream_(opendir(hostPath.c_str())) {}

    ~HostIterator() override
    {
        if (stream_ != nullptr)
            closedir(stream_);
    }

    IO_DirEntry* next() override
    {
        if (owner_->fault(DriverOp::NextEntry))
            return nullptr;
        owner_->clearError();
        if (stream_ == nullptr) {
            owner_->errorCode = EIO;
            return nullptr;
        }
        for (;;) {
            // readdir signals both the end and an error with null, so errno is cleared first to
            // tell them apart.
            errno = 0;
            struct dirent* item = readdir(stream_);
            if (item == nullptr) {
                if (errno != 0)
                    owner_->setErrorFromErrno();
                return nullptr;
            }
            // The host's . and .. entries are never listed.
            if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
                continue;
            // The entry is described by lstat on the full host path and named by its escaped name.
            IO_DirEntry* entry = owner_->makeEntry(hostPath_ + "/" + item->d_name,
                                                   escapedName(item->d_name).c_str());
            // A file removed since readdir saw it is simply skipped.
            if (entry != nullptr)
                return entry;
        }
    }

private:
    HostDirectoryDriver* owner_;
    std::string hostPath_;
    DIR* stream_;
};

class HostDir : public IO_Dir
{
public:
    HostDir(HostDirectoryDriver* owner, const std::string& hostPath)
        : IO_Dir(owner), owner_(owner), hostPath_(hostPath) {}

    // Each call starts a fresh listing of hostPath_ from its first entry.
    IO_DirIterator* openIterator() override
    {
        owner_->clearError();
        return new HostIterator(owner_, hostPath_);
    }

    // Host changes are already on disk, so writing back only takes a planned fault.
    bool writeBack() override
    {
        if (owner_->fault(DriverOp::WriteBack))
            return false;
        owner_->clearError();
        return true;
    }

    IO_DirEntry* findEntry(const char* name) override
    {
        if (owner_->fault(DriverOp::FindEntry))
            return nullptr;
        owner_->clearError();
        // A null name is sized as empty here and then refused below.
        std::vector<char> decoded(strlen(name == nullptr ? "" : name) + 1);
        bool slash = false;
        // A name that does not unescape, holds an escaped slash or is empty is refused as not
        // found, so findEntry only looks up a single name inside this directory.
        if (name == nullptr || !unescapeName(name, decoded.data(), &slash) || slash ||
            decoded[0] == '\0') {
            owner_->errorCode = ENOENT;
            return nullptr;
        }
        // The decoded name is escaped again, so the entry carries the escaped form of the name
        // whatever escapes the caller used.
        std::string normalized = escapedName(decoded.data());
        return owner_->makeEntry(hostPath_ + "/" + decoded.data(), normalized.c_str());
    }

    // Closing writes back, so a planned WriteBack fault also fails close.
    bool close() override { return writeBack(); }

private:
    HostDirectoryDriver* owner_;
    std::string hostPath_;
};

}  // namespace

HostDirectoryDriver::HostDirectoryDriver(const std::string& scratchDirectory)
    : IO_Driver(kDriverHost, true)
{
    char resolved[PATH_MAX];
    // realpath resolves links in the scratch path, so the fence compares against the path the host
    // reports. When realpath fails, the given text is kept.
    root_ = realpath(scratchDirectory.c_str(), resolved) != nullptr ? resolved : scratchDirectory;
    // An empty or "/" root would fence nothing in.
    if (root_.empty() || root_ == "/")
        abort();
    // Relative paths start from the scratch directory.
    current_ = root_;
}

HostDirectoryDriver::~HostDirectoryDriver()
{
}

bool HostDirectoryDriver::fault(DriverOp op)
{
    int code = 0;
    // Returns true only when faults.take hands out a planned failure for op; that failure's code
    // then becomes errorCode.
    if (!faults.take(op, &code))
        return false;
    errorCode = code;
    return true;
}

void HostDirectoryDriver::setErrorFromErrno()
{
    // A failed call that left errno at 0 still reports an error, as EIO.
    errorCode = errno != 0 ? errno : EIO;
}

void HostDirectoryDriver::clearError()
{
    errorCode = 0;
    // errno is cleared too, so a stale value from an earlier call is not read as this one's.
    errno = 0;
}

bool HostDirectoryDriver::hostPathOf(const char* path, std::string* hostPath,
                                     bool* wantsDirectory)
{
    if (wantsDirectory != nullptr)
        *wantsDirectory = false;
    if (path == nullptr || path[0] == '\0') {
        errorCode = ENOENT;
        return false;
    }
    std::vector<char> decoded(strlen(path) + 1);
    bool slash = false;
    if (!unescapeName(path, decoded.data(), &slash)) {
        errorCode = kIoUnicodeName;
        return false;
    }
    if (slash) {
        errorCode = kIoInvalidName;
        return false;
    }
    std::string text = decoded.data();
    if (text.empty()) {
        errorCode = ENOENT;
        return false;
    }
    if (wantsDirectory != nullptr)
        *wantsDirectory = text.back() == '/';
    if (text[0] != '/')
        text = current_ + "/" + text;

    // Lexical normalisation: the fence is checked on the result.
    std::vector<std::string> names;
    size_t start = 0;
    // Looping while start <= size also takes the piece after the last slash. Empty pieces (from
    // "//" or a trailing slash) and "." are skipped, and ".." drops the previous name, or nothing
    // at the top.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string normalized;
    for (const std::string& name : names)
        normalized += "/" + name;
    if (normalized.empty())
        normalized = "/";
    // The root is matched together with its slash, so a root of /tmp/s accepts /tmp/s/x but not
    // /tmp/s2. For example, with current_ /tmp/s, "a/../../x" becomes /tmp/s/a/../../x, normalises
    // to /tmp/x and is refused with EACCES.
    if (normalized != root_ && normalized.compare(0, root_.size() + 1, root_ + "/") != 0) {
        errorCode = EACCES;
        return false;
    }
    // A link inside the scratch directory must not lead out of it either:
    // the directory that holds the last name is checked as the host sees
    // it. (The last name itself is taken as it stands.)
    if (normalized != root_) {
        // Only the parent is resolved. When realpath fails, for example because the parent does
        // not exist, only the lexical check above applies.
        std::string parent = normalized.substr(0, normalized.rfind('/'));
        char resolved[PATH_MAX];
        if (realpath(parent.c_str(), resolved) != nullptr) {
            std::string real = resolved;
            if (real != root_ && real.compare(0, root_.size() + 1, root_ + "/") != 0) {
                errorCode = EACCES;
                return false;
            }
        }
    }
    *hostPath = normalized;
    return true;
}

IO_DirEntry* HostDirectoryDriver::makeEntry(const std::string& hostPath, const char* escapedName)
{
    struct stat status;
    // lstat describes a symbolic link itself rather than what it points to.
    if (lstat(hostPath.c_str(), &status) != 0) {
        setErrorFromErrno();
        return nullptr;
    }
    IO_FileRights rights;
    rights.initUnix(status.st_mode & 07777, 0, status.st_uid, status.st_gid, 0);
    // longName is 1 when the escaped name is not a valid short name.
    int longName = isValidShortName(escapedName, false) ? 0 : 1;
    return new IO_DirEntry((uint64_t)status.st_ino, (uint64_t)status.st_size,
                           (uint64_t)status.st_mtime, typeOfMode(status.st_mode), rights,
                           escapedName, longName);
}

unsigned HostDirectoryDriver::getCapabilities()
{
    return kCapHost;
}

const char* HostDirectoryDriver::getLineSeparator()
{
    return "\n";
}

bool HostDirectoryDriver::setRights(const char* path, const IO_FileRights* rights)
{
    // Here clearError comes before the fault, so a planned fault's code is the one left.
    clearError();
    if (fault(DriverOp::Rights))
        return false;
    std::string host;
    if (!hostPathOf(path, &host))
        return false;
    struct stat status;
    if (lstat(host.c_str(), &status) != 0) {
        setErrorFromErrno();
        return false;
    }
    uint32_t mode = status.st_mode & 07777;
    // The current mode, owner and group are the defaults, and getUnix overwrites whichever the
    // rights carry. Only the permission bits are applied, through chmod.
    uint32_t flags = 0, owner = status.st_uid, group = status.st_gid, author = 0;
    rights->getUnix(&mode, &flags, &owner, &group, &author);
    if (chmod(host.c_str(), mode & 07777) != 0) {
        setErrorFromErrno();
        return false;
    }
    return true;
}

IO_FileRights* HostDirectoryDriver::getRights(const char* path)
{
    clearError();
    if (fault(DriverOp::Rights))
        return nullptr;
    std::string host;
    if (!hostPathOf(path, &host))
        return nullptr;
    struct stat status;
    if (lstat(host.c_str(), &status) != 0) {
        setErrorFromErrno();
        return nullptr;
    }
    // A new rights object holding the permission bits, owner and group from lstat.
    IO_FileRights* rights = new IO_FileRights;
    rights->initUnix(status.st_mode & 07777, 0, status.st_uid, status.st_gid, 0);
    return rights;
}

IO_File* HostDirectoryDriver::openFile(const char* path, unsigned mode, const char* stream,
                                       const IO_FileRights* /*rights*/, const char* /*shortName*/)
{
    clearError();
    // The mode indexes kFlags below, so it is bounded before anything else.
    if (mode > kOpenModeLast) {
        errorCode = EINVAL;
        return nullptr;
    }
    if (stream != nullptr) {
        errorCode = kIoNoSuchStream;
        return nullptr;
    }
    if (fault(DriverOp::Open))
        return nullptr;
    std::string host;
    if (!hostPathOf(path, &host))
        return nullptr;
    // Paths are compared after normalisation, so "a/../b" and "b" count as the same open file.
    for (const auto& open : openFiles_) {
        if (open.second == host) {
            errorCode = kIoAlreadyOpen;
            return nullptr;
        }
    }
    static const int kFlags[] = {
        O_RDONLY, O_RDWR, O_RDWR, O_RDWR | O_TRUNC, O_RDWR | O_CREAT | O_TRUNC };
    // Not regular: refused before opening, so that opening a FIFO never
    // waits for a writer.
    struct stat status;
    // When stat fails, for example on a missing path, the open below decides: it either creates
    // the file or reports errno.
    if (stat(host.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        errorCode = kIoNotSameType;
        return nullptr;
    }
    // 0600 only takes effect when O_CREAT makes the file, and O_CLOEXEC keeps the descriptor out
    // of child processes.
    int descriptor = ::open(host.c_str(), kFlags[mode] | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        setErrorFromErrno();
        return nullptr;
    }
    HostFile* file = new HostFile(this, mode, descriptor);
    // Append mode starts at the end. If that seek fails, deleting the file object closes its
    // descriptor.
    if (mode == kOpenAppend && lseek(descriptor, 0, SEEK_END) < 0) {
        setErrorFromErrno();
        delete file;
        return nullptr;
    }
    // The record lets a second open of the same path be refused, and openFileCount counts it.
    openFiles_.push_back({ file, host });
    return file;
}

bool HostDirectoryDriver::closeFile(IO_File** holder)
{
    if (holder != nullptr) {
        // The record is dropped before the base class closes the file, so the path can be opened
        // again. An unknown file leaves the list as it was.
        for (auto it = openFiles_.begin(); it != openFiles_.end(); ++it) {
            if (it->first == *holder) {
                openFiles_.erase(it);
                break;
            }
        }
    }
    return IO_Driver::closeFile(holder);
}

bool HostDirectoryDriver::removeFile(const char* path)
{
    clearError();
    if (fault(DriverOp::Remove))
        return false;
    std::string host;
    if (!hostPathOf(path, &host))
        return false;
    if (unlink(host.c_str()) != 0) {
        setErrorFromErrno();
        return false;
    }
    return true;
}

bool HostDirectoryDriver::removeDirectory(const char* path)
{
    clearError();
    if (fault(DriverOp::Remove))
        return false;
    std::string host;
    if (!hostPathOf(path, &host))
        return false;
    // The scratch directory itself is never removed, since every path is fenced into it.
    if (host == root_) {
        errorCode = EBUSY;
        return false;
    }
    if (rmdir(host.c_str()) != 0) {
        setErrorFromErrno();
        return false;
    }
    return true;
}

bool HostDirectoryDriver::checkAccess(const char* path, unsigned access)
{
    clearError();
    if (fault(DriverOp::CheckAccess))
        return false;
    std::string host;
    bool wantsDirectory = false;
    if (!hostPathOf(path, &host, &wantsDirectory))
        return false;
    // The low three bits of access go to ::access as its mode bits.
    if (::access(host.c_str(), (int)(access & 7)) != 0) {
        setErrorFromErrno();
        return false;
    }
    // A trailing slash or kAccessDirectory also requires a directory. stat follows links here,
    // unlike in getFileType.
    if (wantsDirectory || (access & kAccessDirectory)) {
        struct stat status;
        if (stat(host.c_str(), &status) != 0) {
            setErrorFromErrno();
            return false;
        }
        if (!S_ISDIR(status.st_mode)) {
            errorCode = ENOTDIR;
            return false;
        }
    }
    return true;
}

bool HostDirectoryDriver::getFileType(const char* path, IO_DirEntry::T_FileType* type)
{
    clearError();
    if (fault(DriverOp::GetFileType))
        return false;
    std::string host;
    bool wantsDirectory = false;
    if (!hostPathOf(path, &host, &wantsDirectory))
        return false;
    struct stat status;
    // lstat reports a link as a link, so a trailing slash on a link to a directory gives ENOTDIR.
    if (lstat(host.c_str(), &status) != 0) {
        setErrorFromErrno();
        return false;
    }
    if (wantsDirectory && !S_ISDIR(status.st_mode)) {
        errorCode = ENOTDIR;
        return false;
    }
    *type = typeOfMode(status.st_mode);
    return true;
}

bool HostDirectoryDriver::makeDirectory(const char* path, const IO_FileRights* /*rights*/,
                                        const char* /*shortName*/)
{
    clearError();
    if (fault(DriverOp::MakeDirectory))
        return false;
    std::string host;
    if (!hostPathOf(path, &host))
        return false;
    // Rights and short names are not used; directories are made with 0700.
    if (mkdir(host.c_str(), 0700) != 0) {
        setErrorFromErrno();
        return false;
    }
    return true;
}

IO_Dir* HostDirectoryDriver::openDirectory(const char* path)
{
    clearError();
    if (fault(DriverOp::OpenDirectory))
        return nullptr;
    std::string host;
    if (!hostPathOf(path, &host))
        return nullptr;
    struct stat status;
    // stat follows links, so a link to a directory inside the fence opens as that directory. The
    // host directory is only read when an iterator is opened.
    if (stat(host.c_str(), &status) != 0) {
        setErrorFromErrno();
        return nullptr;
    }
    if (!S_ISDIR(status.st_mode)) {
        errorCode = ENOTDIR;
        return nullptr;
    }
    return new HostDir(this, host);
}

bool HostDirectoryDriver::changeDirectory(const char* path)
{
    clearError();
    if (fault(DriverOp::ChangeDirectory))
        return false;
    std::string host;
    if (!hostPathOf(path, &host))
        return false;
    struct stat status;
    if (stat(host.c_str(), &status) != 0) {
        setErrorFromErrno();
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        errorCode = ENOTDIR;
        return false;
    }
    // Only this driver's current_ changes; the process's own working directory is left as it is.
    current_ = host;
    return true;
}

char* HostDirectoryDriver::getCurrentDirectory()
{
    // Returns an escaped copy of current_ made by duplicateString.
    return duplicateString(escaped(current_).c_str());
}

bool HostDirectoryDriver::isAbsolutePath(const char* path)
{
    return path != nullptr && path[0] == '/';
}

bool HostDirectoryDriver::flush()
{
    clearError();
    if (fault(DriverOp::Flush))
        return false;
    // fflush(nullptr) flushes every C stdio stream of the process. HostFile writes go straight to
    // their descriptors, so this does not touch them.
    fflush(nullptr);
    return true;
}

uint64_t HostDirectoryDriver::getFreeSize(const char* path)
{
    clearError();
    std::string host;
    if (!hostPathOf(path, &host))
        return 0;
    struct statvfs volume;
    if (statvfs(host.c_str(), &volume) != 0) {
        setErrorFromErrno();
        return 0;
    }
    // Blocks free to unprivileged users times the fragment size; for example, 1000 blocks of 4096
    // bytes give 4096000 bytes.
    return (uint64_t)volume.f_bavail * volume.f_frsize;
}

uint64_t HostDirectoryDriver::getTotalSize(const char* path)
{
    clearError();
    std::string host;
    if (!hostPathOf(path, &host))
        return 0;
    struct statvfs volume;
    if (statvfs(host.c_str(), &volume) != 0) {
        setErrorFromErrno();
        return 0;
    }
    // All blocks of the host filesystem, counted in fragment-size units.
    return (uint64_t)volume.f_blocks * volume.f_frsize;
}

uint32_t HostDirectoryDriver::getBlockSize(const char* path)
{
    clearError();
    std::string host;
    if (!hostPathOf(path, &host))
        return 0;
    struct statvfs volume;
    if (statvfs(host.c_str(), &volume) != 0) {
        setErrorFromErrno();
        return 0;
    }
    // The host's preferred block size, f_bsize, which may differ from the f_frsize used for the
    // sizes above.
    return (uint32_t)volume.f_bsize;
}

char* HostDirectoryDriver::getVolumeName(const char* /*path*/)
{
    // The host has no volume name to give, and ENOSYS reports that.
    errorCode = ENOSYS;
    return nullptr;
}
