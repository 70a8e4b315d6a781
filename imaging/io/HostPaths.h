// HostPaths.h -- what the mount table asks of the host system about its own
// paths and mounts, behind one seam that tests and another system replace.
#ifndef TARVELKIT_IMAGING_IO_HOST_PATHS_H
#define TARVELKIT_IMAGING_IO_HOST_PATHS_H

#include "foundation/StringArray.h"

class IO_Driver;

// Paths are escaped 8-bit texts; host is the host filesystem driver the
// mount table records.
class HostPaths
{
public:
    virtual ~HostPaths();

    // Returns the owned canonical form of path (links, "." and ".."
    // resolved), or an owned copy of path when it cannot be resolved.
    virtual char* canonicalPath(IO_Driver* host, const char* path);

    // Returns the owned name of the device of the host's mount table that
    // holds the filesystem of path, or null when there is none.
    virtual char* deviceOfPath(IO_Driver* host, const char* path);

    // True when path lies on a block device, with *removable set for a
    // floppy or a CD; false with the host's error number in host's
    // errorCode (ENODEV when it is no block device).
    virtual bool isRemovableMedium(IO_Driver* host, const char* path, bool* removable);

    // Fills directories with the host's mount directories, escaped.
    virtual void listMountDirectories(StringArray& directories);

    // Fills devices with the device names of the host's mount table.
    virtual void listMountedDevices(StringArray& devices);

    // True when the host has a drive of that letter; only a system with
    // drive letters has one.
    virtual bool driveExists(char letter);
};

// The running system's answers behind HostPaths's members, one body per
// platform; they take the host driver, so they are declared here.
char* systemCanonicalPath(IO_Driver* host, const char* path);
char* systemDeviceOfPath(IO_Driver* host, const char* path);
bool systemIsRemovableMedium(IO_Driver* host, const char* path, bool* removable);
void systemListMountDirectories(StringArray& directories);
void systemListMountedDevices(StringArray& devices);
bool systemDriveExists(char letter);

// The host in use; never null.
HostPaths* hostPaths();

// Puts paths in place of the running system's answers; null brings them
// back. The caller keeps ownership and keeps the object alive while in use.
void setHostPaths(HostPaths* paths);

#endif
