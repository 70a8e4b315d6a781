// HostTableFiles.h -- where the Linux layer finds the host's tables: the
// mount table, fstab, the blkid configuration and cache, the automounter's
// master map and the fuse device. Tests point them at fixtures.
#ifndef TARVELKIT_LINUX_HOST_TABLE_FILES_H
#define TARVELKIT_LINUX_HOST_TABLE_FILES_H

// Every field is a host path that the program only reads. The texts are
// not owned: whoever changes a field keeps its text alive while in use.
struct HostTableFiles
{
    const char* mountTables[3];   // the first that opens is the mount table
    const char* fstab;
    const char* blkidConfig;      // used when BLKID_CONF is not set
    const char* blkidCaches[2];   // used when no cache file is named
    const char* autoMasters[2];   // the first readable is the master map
    const char* fuseDevice;       // its presence allows the block-device scan
};

// The table in use; starts with the host's own paths.
HostTableFiles& hostTableFiles();

// Puts the host's own paths back.
void resetHostTableFiles();

#endif
