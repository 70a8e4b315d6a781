// MountPointStub.h -- stand-in for the host mount table's mount-point match
// until the Linux layer delivers it; removed then.
#ifndef TARVELKIT_IMAGING_IO_MOUNT_POINT_STUB_H
#define TARVELKIT_IMAGING_IO_MOUNT_POINT_STUB_H

// True when directory is not empty, begins path at a '/' boundary (same
// length, directory ending with '/', or path going on with '/') and is
// longer than *best; *best (owned, may be null) then becomes a copy of
// directory.
bool matchMountPoint(const char* path, const char* directory, char** best);

#endif
