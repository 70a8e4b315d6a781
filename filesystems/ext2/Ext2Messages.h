// Ext2Messages.h -- the texts of the ext2 driver's error codes, in code
// order: code 0x50000 + n has text n.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_MESSAGES_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_MESSAGES_H

#include "foundation/MessagePair.h"

enum Ext2Message {
#define MESSAGE(id, english, french) id,
#include "filesystems/ext2/Ext2Messages.def"
#undef MESSAGE
    ext2MessageCount
};

extern MessagePair ext2Messages[];

const char* messageText(Ext2Message id);

#endif
