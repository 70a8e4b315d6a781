// BlockDevicePath.h -- telling whether a path names a block device.
#ifndef TARVELKIT_HOST_BLOCK_DEVICE_PATH_H
#define TARVELKIT_HOST_BLOCK_DEVICE_PATH_H

// The canonical form of path when it names a block device, else null.
// Owned by the C library's allocator: release it with free.
char* canonicalBlockDevicePath(const char* path);

#endif
