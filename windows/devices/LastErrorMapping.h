// LastErrorMapping.h -- the one table that turns the system's last error
// into the C runtime's errno values the drivers keep.
#ifndef TARVELKIT_WINDOWS_DEVICES_LAST_ERROR_MAPPING_H
#define TARVELKIT_WINDOWS_DEVICES_LAST_ERROR_MAPPING_H

// errno of GetLastError(): 0 for no error, fallback for an error the table
// does not know. Each caller names its own fallback (ENOENT for paths,
// EBADF for handles, EIO for transfers, EFBIG for positioning, EINVAL for
// volume queries).
int errnoFromLastError(int fallback);

// The same for a given last error.
int errnoFromError(unsigned long lastError, int fallback);

#endif
