// HostFamily.h -- which system family the program was built for, for the
// texts that name it.
#ifndef TARVELKIT_HOST_HOST_FAMILY_H
#define TARVELKIT_HOST_HOST_FAMILY_H

enum HostFamily
{
    kHostFamilyLinux,
    kHostFamilyWindows
};

HostFamily hostFamily();

// True where the menu offers to create files on an NTFS drive: always on
// Linux; on Windows only in the NT family, whose drivers the action needs.
bool ntfsFilesActionOffered();

#endif
