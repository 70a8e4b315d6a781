// IO_DirIteratorStd.cpp -- walks of Windows host directories.
#include "windows/host/IO_DirIteratorStd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "imaging/io/IO_Driver.h"
#include "windows/devices/LastErrorMapping.h"
#include "windows/host/IO_DirStd.h"
#include "windows/host/StandardHostPaths.h"

// Starts out ended, so after any early return the first next gives null with savedErrno.
IO_DirIteratorStd::IO_DirIteratorStd(IO_DirStd* directory_, bool wide_)
    : directory(directory_), savedErrno(0), search(INVALID_HANDLE_VALUE), ended(true), wide(wide_)
{
    memset(&record, 0, sizeof(record));
    record.wide = wide;
    IO_Driver* driver = directory->driver;
    // An empty path has nothing to search: EINVAL is kept for the first call to next.
    if (directory->path.length() == 0) {
        driver->clearError();
        savedErrno = EINVAL;
        return;
    }
    HostPath pattern(wide);
    directory->childPath(&pattern, "*.*");
    // Cleared so that the last error read below can only come from this search.
    SetLastError(0);
    search = findFirstHostFile(pattern, &record);
    if (search != INVALID_HANDLE_VALUE) {
        ended = false;
        return;
    }
    DWORD failure = GetLastError();
    // A drive root lists no "." nor "..": an empty one answers "no file"
    // to the first search. The directory was checked when it was opened;
    // while it still is one, that answer is an empty listing.
    if (failure == ERROR_NO_MORE_FILES
        || (failure == ERROR_FILE_NOT_FOUND && isHostDirectory(directory->host, directory->path))) {
        driver->clearError();
        savedErrno = 0;
        return;
    }
    // Any other failure is kept as an errno, ENOENT when the mapping gives none.
    int cause = errnoFromError(failure, ENOENT);
    savedErrno = cause != 0 ? cause : ENOENT;
}

IO_DirIteratorStd::~IO_DirIteratorStd()
{
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

IO_DirEntry* IO_DirIteratorStd::next()
{
    IO_Driver* driver = directory->driver;
    driver->clearError();
    if (ended) {
        errno = savedErrno;
        driver->errorCode = savedErrno;
        return nullptr;
    }
    // The entry is made from the record read on the previous step, before the read-ahead below
    // writes over that same record.
    char* name = escapedNameOf(record);
    IO_DirEntry* entry = makeFindEntry(record, name);
    free(name);
    driver->clearError();
    int cause = 0;
    if (!findNextHostFile(search, &record)) {
        // ERROR_NO_MORE_FILES is the normal end, so cause stays 0 and the next call gives null
        // with error 0; any other failure is kept for that call, EBADF when it maps to nothing.
        if (GetLastError() != ERROR_NO_MORE_FILES) {
            cause = errnoFromLastError(EBADF);
            if (cause == 0)
                cause = EBADF;
        }
        ended = true;
    }
    savedErrno = cause;
    // This call succeeds with error 0 even when the read-ahead failed; the failure shows only on
    // the next call.
    errno = 0;
    driver->errorCode = 0;
    return entry;
}
