// Ext2StreamMessages.h -- the ext2 save stream's messages.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_STREAM_MESSAGES_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_STREAM_MESSAGES_H

#include "foundation/MessagePair.h"

// Each MESSAGE line of the .def file becomes one enumerator in file order, so an id is its text's
// index in ext2StreamMessages.
enum Ext2StreamMessage {
#define MESSAGE(id, english, french) id,
#include "filesystems/ext2/Ext2StreamMessages.def"
#undef MESSAGE
    ext2StreamMessageCount
};

extern MessagePair ext2StreamMessages[];

const char* messageText(Ext2StreamMessage id);

#endif
