// FatMessages.h -- the FAT driver's messages: the texts of its error codes.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_MESSAGES_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_MESSAGES_H

#include "foundation/MessagePair.h"

enum FatMessage {
#define MESSAGE(id, english, french) id,
#include "filesystems/fat/FatMessages.def"
#undef MESSAGE
    fatMessageCount
};

extern MessagePair fatMessages[];

const char* messageText(FatMessage id);

// The text of a code of the FAT range (0x30000-0x30007), or null for any
// other code.
const char* fatErrorText(int code);

#endif
