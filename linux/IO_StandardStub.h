// IO_StandardStub.h -- stand-ins for the host mount-table queries and the
// driver-type table, until they land.
#ifndef TARVELKIT_LINUX_IO_STANDARD_STUB_H
#define TARVELKIT_LINUX_IO_STANDARD_STUB_H

#include "foundation/StringArray.h"

// canonicalizePath: an owned resolution of path (free), a copy when it
// does not resolve; null for null.
char* canonicalizePath(const char* path);
// findMountedDevice: an owned device path, null when no mount holds path.
char* findMountedDevice(const char* path);
// listMountDirectories: empties directories and fills it.
StringArray& listMountDirectories(StringArray& directories);

#endif
