// BlockDeviceHost.cpp -- the running system's answers to the scan.
#include "linux/BlockDeviceHost.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "foundation/StringArray.h"

// Answers from the live system through directory reads, lstat and the HDIO_GETGEO ioctl.
class SystemBlockDevices : public BlockDeviceHost
{
public:
    // Appends to names without clearing it; a readable but empty directory still returns true.
    bool listDirectory(const char* directory, StringArray& names) override
    {
        DIR* dir = opendir(directory);
        if (dir == nullptr)
            return false;
        while (struct dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.add(entry->d_name);
        }
        closedir(dir);
        return true;
    }

    // lstat does not follow links, so a symlink to a block device gives false. The number is split
    // with the glibc major and minor macros.
    bool blockDeviceNumber(const char* path, uint32_t* major, uint32_t* minor) override
    {
        struct stat status;
        if (lstat(path, &status) != 0 || !S_ISBLK(status.st_mode))
            return false;
        *major = gnu_dev_major(status.st_rdev);
        *minor = gnu_dev_minor(status.st_rdev);
        return true;
    }

    // The descriptor is closed before the ioctl's result is returned. O_CLOEXEC keeps it out of
    // any child process started while it is open.
    bool answersGeometry(const char* path) override
    {
        int descriptor = open(path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        struct hd_geometry geometry;
        bool answered = ioctl(descriptor, HDIO_GETGEO, &geometry) == 0;
        close(descriptor);
        return answered;
    }
};

// The default host lives for the whole program, so falling back to it never leaves a dangling
// pointer.
static SystemBlockDevices systemBlockDevices;
static BlockDeviceHost* blockDeviceHost = &systemBlockDevices;

BlockDeviceHost* currentBlockDeviceHost() { return blockDeviceHost; }

// Only the pointer is stored: the caller keeps ownership and must keep an installed host alive
// while it is current. Null restores the system host.
BlockDeviceHost* setBlockDeviceHost(BlockDeviceHost* host)
{
    BlockDeviceHost* previous = blockDeviceHost;
    blockDeviceHost = host != nullptr ? host : &systemBlockDevices;
    return previous;
}
