// BlockDeviceHost.h -- what the block-device scan asks of the system: the
// entries of a directory, the device number of a block node, and whether a
// device answers. Tests put a host of their own in place, so a scan never
// reaches the machine's disks.
#ifndef TARVELKIT_LINUX_BLOCK_DEVICE_HOST_H
#define TARVELKIT_LINUX_BLOCK_DEVICE_HOST_H

#include <cstdint>

class StringArray;

class BlockDeviceHost
{
public:
    virtual ~BlockDeviceHost() {}
    // Adds the names of the entries directly in directory ("." and ".."
    // left out); false when it cannot be read.
    virtual bool listDirectory(const char* directory, StringArray& names) = 0;
    // The device number of path when it is itself a block device (links
    // are not followed); false otherwise.
    virtual bool blockDeviceNumber(const char* path, uint32_t* major, uint32_t* minor) = 0;
    // Whether the device opens read-only and answers the geometry request.
    virtual bool answersGeometry(const char* path) = 0;
};

// The host in use: the running system unless a test installed another.
BlockDeviceHost* currentBlockDeviceHost();

// Installs a host (null: the running system); returns the previous one.
BlockDeviceHost* setBlockDeviceHost(BlockDeviceHost* host);

#endif
