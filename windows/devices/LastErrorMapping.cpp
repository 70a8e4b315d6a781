// LastErrorMapping.cpp -- last errors to errno values.
#include "windows/devices/LastErrorMapping.h"

#include <windows.h>
#include <cerrno>

namespace {

struct T_ErrorMapping
{
    DWORD lastError;
    int errnoValue;
};

// Searched in order, with several errors sharing one errno value; for example, four different
// errors map to ENOENT.
const T_ErrorMapping kMappings[] = {
    { ERROR_SUCCESS, 0 },
    { ERROR_INVALID_FUNCTION, ENOSYS },
    { ERROR_NOT_SUPPORTED, ENOSYS },
    { ERROR_CALL_NOT_IMPLEMENTED, ENOSYS },
    { ERROR_FILE_NOT_FOUND, ENOENT },
    { ERROR_PATH_NOT_FOUND, ENOENT },
    { ERROR_OPEN_FAILED, ENOENT },
    { ERROR_BAD_PATHNAME, ENOENT },
    { ERROR_TOO_MANY_OPEN_FILES, EMFILE },
    { ERROR_ACCESS_DENIED, EACCES },
    { ERROR_INVALID_ACCESS, EACCES },
    { ERROR_INVALID_HANDLE, EBADF },
    { ERROR_INVALID_BLOCK, EBADF },
    { ERROR_INVALID_DATA, EBADF },
    { ERROR_NOT_ENOUGH_MEMORY, ENOMEM },
    { ERROR_OUTOFMEMORY, ENOMEM },
    { ERROR_INVALID_DRIVE, ENODEV },
    { ERROR_BAD_UNIT, ENODEV },
    { ERROR_DEV_NOT_EXIST, ENODEV },
    { ERROR_WRITE_PROTECT, EROFS },
    { ERROR_NOT_READY, EAGAIN },
    { ERROR_SEEK, ESPIPE },
    { ERROR_SECTOR_NOT_FOUND, ESPIPE },
    { ERROR_NEGATIVE_SEEK, ESPIPE },
    { ERROR_SEEK_ON_DEVICE, ESPIPE },
    { ERROR_WRITE_FAULT, EIO },
    { ERROR_READ_FAULT, EIO },
    { ERROR_GEN_FAILURE, EIO },
    { ERROR_SHARING_VIOLATION, EBUSY },
    { ERROR_LOCK_VIOLATION, EBUSY },
    { ERROR_PATH_BUSY, EBUSY },
    { ERROR_BUSY, EBUSY },
    { ERROR_HANDLE_DISK_FULL, ENOSPC },
    { ERROR_DISK_FULL, ENOSPC },
    { ERROR_FILE_EXISTS, EEXIST },
    { ERROR_ALREADY_EXISTS, EEXIST },
    { ERROR_BROKEN_PIPE, EPIPE },
    { ERROR_DIR_NOT_EMPTY, ENOTEMPTY },
    { ERROR_INVALID_LIST_FORMAT, E2BIG },
    { ERROR_BAD_ARGUMENTS, EDOM },
    { ERROR_INVALID_EXE_SIGNATURE, ENOEXEC },
    { ERROR_EXE_MARKED_INVALID, ENOEXEC },
    { ERROR_BAD_EXE_FORMAT, ENOEXEC },
    { ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG },
};

}  // namespace

// Linear scan returning the first match; ERROR_SUCCESS is in the table, so no error gives 0 rather
// than the fallback.
int errnoFromError(unsigned long lastError, int fallback)
{
    for (const T_ErrorMapping& mapping : kMappings)
        if (mapping.lastError == lastError)
            return mapping.errnoValue;
    return fallback;
}

int errnoFromLastError(int fallback)
{
    // Must run right after the failing call, before any other call can change the thread's last
    // error.
    return errnoFromError(GetLastError(), fallback);
}
