// IO_DirIteratorStd.cpp -- walks of host directories.
#include "linux/IO_DirIteratorStd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IO_Driver.h"
#include "linux/IO_DirStd.h"
#include "linux/StandardHostPaths.h"

// The host directory is opened once, here. Any failure is kept in openError and reported by next.
IO_DirIteratorStd::IO_DirIteratorStd(IO_DirStd* directory_)
    : directory(directory_), stream(nullptr), openError(0)
{
    const char* path = directory->path;
    if (path == nullptr || path[0] == '\0') {
        openError = EINVAL;
        return;
    }
    // errno is cleared so that openError holds only opendir's own error.
    errno = 0;
    stream = opendir(path);
    if (stream == nullptr)
        openError = errno;
}

IO_DirIteratorStd::~IO_DirIteratorStd()
{
    if (stream != nullptr)
        closedir(stream);
}

IO_DirEntry* IO_DirIteratorStd::next()
{
    IO_Driver* driver = directory->driver;
    driver->clearError();
    // The stored opening error is given again on every call, not only the first.
    if (stream == nullptr) {
        errno = openError;
        driver->errorCode = openError;
        return nullptr;
    }
    // errno is cleared so that a null from readdir with error 0 means the end of the walk.
    errno = 0;
    struct dirent* raw = readdir(stream);
    if (raw == nullptr) {
        driver->errorCode = errno;
        return nullptr;
    }
    const char* path = directory->path;
    size_t directoryLength = strlen(path);
    size_t nameLength = strlen(raw->d_name);
    // The path is not empty here, because an empty path leaves stream null and returns above.
    bool slash = path[directoryLength - 1] == '/';
    // The two extra bytes are for a joining '/' and the terminator.
    char* full = (char*)allocMemory(directoryLength + nameLength + 2);
    memcpy(full, path, directoryLength);
    if (!slash)
        full[directoryLength++] = '/';
    memcpy(full + directoryLength, raw->d_name, nameLength + 1);
    struct stat64 status;
    IO_DirEntry* entry = nullptr;
    // lstat reports a link as itself rather than what it points to.
    if (lstat64(full, &status) == 0) {
        size_t escapedSize = escapedNameSize(nameLength);
        char* escaped = (char*)allocMemory(escapedSize);
        escapeName(raw->d_name, false, false, escaped, escapedSize);
        entry = makeHostDirEntry(escaped, status);
        free(escaped);
    } else {
        // An entry that fails its lstat ends this call with null and its error, and the walk can
        // continue with the next call.
        driver->errorCode = errno;
    }
    free(full);
    return entry;
}
