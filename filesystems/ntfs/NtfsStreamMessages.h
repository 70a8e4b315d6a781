// NtfsStreamMessages.h -- the NTFS save stream's messages.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_STREAM_MESSAGES_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_STREAM_MESSAGES_H

#include "foundation/MessagePair.h"

enum NtfsStreamMessage {
// Each MESSAGE line of the .def file becomes its id alone, so ntfsStreamMessageCount equals the
// number of messages listed.
#define MESSAGE(id, english, french) id,
#include "filesystems/ntfs/NtfsStreamMessages.def"
#undef MESSAGE
    ntfsStreamMessageCount
};

extern MessagePair ntfsStreamMessages[];

const char* messageText(NtfsStreamMessage id);

#endif
