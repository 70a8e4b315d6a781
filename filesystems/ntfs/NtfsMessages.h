// NtfsMessages.h -- the texts of the NTFS driver's error codes.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_MESSAGES_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_MESSAGES_H

#include "foundation/MessagePair.h"

enum NtfsMessage {
#define MESSAGE(id, english, french) id,
#include "filesystems/ntfs/NtfsMessages.def"
#undef MESSAGE
    ntfsMessageCount
};

extern MessagePair ntfsMessages[];

const char* messageText(NtfsMessage id);

#endif
