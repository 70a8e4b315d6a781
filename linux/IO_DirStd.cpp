// IO_DirStd.cpp -- host directories: lookups and walks.
#include "linux/IO_DirStd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IO_Driver.h"
#include "linux/IO_DirIteratorStd.h"
#include "linux/StandardHostPaths.h"

IO_DirStd* IO_DirStd::open(IO_Driver* driver, const char* path)
{
    // The escaped path is decoded, its trailing separators are stripped, and the result must be a
    // host directory. Each failure frees the path and returns null.
    char* hostPath = decodedHostPath(driver, path);
    if (hostPath == nullptr)
        return nullptr;
    driver->clearError();
    // Stripping comes before the directory test, so "a/b/" is tested as "a/b".
    stripTrailingSeparators(driver, hostPath);
    if (!isHostDirectory(driver, hostPath)) {
        free(hostPath);
        return nullptr;
    }
    // The object takes hostPath and frees it in its destructor.
    return new IO_DirStd(driver, hostPath);
}

IO_DirStd::IO_DirStd(IO_Driver* driver_, char* hostPath) : IO_Dir(driver_), path(hostPath)
{
}

IO_DirStd::~IO_DirStd()
{
    free(path);
}

IO_DirIterator* IO_DirStd::openIterator()
{
    driver->clearError();
    // Each call gives a new iterator, which opens the directory afresh. An opening failure shows
    // only at its first next.
    return new IO_DirIteratorStd(this);
}

bool IO_DirStd::writeBack()
{
    driver->clearError();
    return true;
}

IO_DirEntry* IO_DirStd::findEntry(const char* name)
{
    driver->clearError();
    // The name is normalized, decoded and joined to this directory's path, and the result is
    // checked with lstat.
    size_t normalizedSize = normalizedNameSize(name);
    char* normalized = (char*)allocMemory(normalizedSize);
    normalizeEscapedName(name, normalized, normalizedSize);
    // The normalized name escapes every '/', so it names one entry of this
    // directory and never a path below or beside it.
    char* decoded = decodedHostPath(driver, normalized);
    IO_DirEntry* entry = nullptr;
    if (decoded != nullptr) {
        size_t directoryLength = strlen(path);
        size_t nameLength = strlen(decoded);
        // The length test keeps an empty path from reading before its start.
        bool slash = directoryLength > 0 && path[directoryLength - 1] == '/';
        char* full = (char*)allocMemory(directoryLength + nameLength + 2);
        memcpy(full, path, directoryLength);
        if (!slash)
            full[directoryLength++] = '/';
        memcpy(full + directoryLength, decoded, nameLength + 1);
        struct stat64 status;
        // errno is cleared so that a failed lstat reports its own error.
        errno = 0;
        if (lstat64(full, &status) == 0)
            entry = makeHostDirEntry(normalized, status);
        else
            driver->errorCode = errno;
        free(full);
        free(decoded);
    }
    free(normalized);
    return entry;
}

bool IO_DirStd::close()
{
    driver->clearError();
    return true;
}
