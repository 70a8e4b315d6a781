// Ext2StreamMessages.cpp -- storage of the ext2 save stream's messages.
#include "filesystems/ext2/Ext2StreamMessages.h"

#define MESSAGE_LIST "filesystems/ext2/Ext2StreamMessages.def"
#define MESSAGE_ENUM Ext2StreamMessage
#define MESSAGE_ARRAY ext2StreamMessages
#include "foundation/MessageList.inc"
