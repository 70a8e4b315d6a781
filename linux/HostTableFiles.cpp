// HostTableFiles.cpp -- the host's own table paths.
#include "linux/HostTableFiles.h"

// The host's own paths. resetHostTableFiles copies them back, so tests that repoint fields never
// change these defaults.
static const HostTableFiles kHostDefaults = {
    { "/etc/mtab", "/var/run/mtab", "/proc/mounts" },
    "/etc/fstab",
    "/etc/blkid.conf",
    { "/run/blkid/blkid.tab", "/etc/blkid.tab" },
    { "/etc/auto.master", "/etc/autofs/auto.master" },
    "/dev/fuse",
};

// Callers get a reference from hostTableFiles and edit this copy in place.
static HostTableFiles currentFiles = kHostDefaults;

HostTableFiles& hostTableFiles()
{
    return currentFiles;
}

void resetHostTableFiles()
{
    currentFiles = kHostDefaults;
}
