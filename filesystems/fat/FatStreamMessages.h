// FatStreamMessages.h -- the FAT save stream's messages.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_STREAM_MESSAGES_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_STREAM_MESSAGES_H

#include "foundation/MessagePair.h"

// One enumerator for each MESSAGE line of the .def file, in file order; fatStreamMessageCount
// follows the last one and so counts them.
enum FatStreamMessage {
#define MESSAGE(id, english, french) id,
#include "filesystems/fat/FatStreamMessages.def"
#undef MESSAGE
    fatStreamMessageCount
};

extern MessagePair fatStreamMessages[];

const char* messageText(FatStreamMessage id);

#endif
