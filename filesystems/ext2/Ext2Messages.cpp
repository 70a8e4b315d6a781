// Ext2Messages.cpp -- storage of the ext2 driver's messages.
#include "filesystems/ext2/Ext2Messages.h"

#define MESSAGE_LIST "filesystems/ext2/Ext2Messages.def"
#define MESSAGE_ENUM Ext2Message
#define MESSAGE_ARRAY ext2Messages
#include "foundation/MessageList.inc"
