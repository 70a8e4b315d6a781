// HostEntryReplace.h -- remakes a symbolic link or a device node in place
// without a moment where the old entry is gone and the new one missing.
#ifndef TARVELKIT_LINUX_HOST_ENTRY_REPLACE_H
#define TARVELKIT_LINUX_HOST_ENTRY_REPLACE_H

#include <sys/types.h>

// Each makes the new entry under a free temporary name in path's directory,
// then renames it over path, so a failure leaves whatever was at path
// untouched. false with errno set on failure.
bool replaceWithSymLink(const char* path, const char* target);
// mode holds the file type (S_IFBLK or S_IFCHR) and the permission bits.
bool replaceWithNode(const char* path, mode_t mode, dev_t device);

#endif
