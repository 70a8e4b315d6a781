// MountTable.h -- what the running Linux system has mounted: the mounted
// devices, the mount directories and the device that holds a path. The
// table is read again at every call, since it changes while we run.
#ifndef TARVELKIT_LINUX_MOUNT_TABLE_H
#define TARVELKIT_LINUX_MOUNT_TABLE_H

#include <cstdio>

#include "foundation/StringArray.h"

// Opens the first of the host's mount tables that opens (see
// HostTableFiles); null when none does. Read it with getmntent and close
// it with endmntent.
FILE* openMountTable();

// Empties devices and fills it with the canonical sources of the mounted
// filesystems (trailing '/' cut), in table order, duplicates kept. Skips
// the types "ignore", "nfs" and "swap", and entries whose source or
// directory does not begin with '/'. Returns devices.
StringArray& listMountedDevices(StringArray& devices);

// Empties directories and fills it with the distinct canonical mount
// directories (trailing '/' cut) of the entries whose source holds '/',
// ':' or '=' and whose type is not "ignore" or "swap"; "/" comes first when
// the table does not list it. Empty when no mount table opens. Returns
// directories.
StringArray& listMountDirectories(StringArray& directories);

// True when directory is not empty, begins path at a '/' boundary (same
// length, directory ending with '/', or path going on with '/') and is
// longer than *best; *best (owned, may be null) then becomes a copy of
// directory.
bool matchMountPoint(const char* path, const char* directory, char** best);

// Returns the device (owned, free it with free) mounted on the longest
// mount directory that holds path; of two mounts on that directory the
// later, which covers the earlier. Null for a null path, when no mount
// holds it, or when its source is not a host path (nfs, tmpfs...).
char* findMountedDevice(const char* path);

#endif
