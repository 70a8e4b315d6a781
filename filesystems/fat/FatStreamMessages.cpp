// FatStreamMessages.cpp -- storage of the FAT save stream's messages.
#include "filesystems/fat/FatStreamMessages.h"

#define MESSAGE_LIST "filesystems/fat/FatStreamMessages.def"
#define MESSAGE_ENUM FatStreamMessage
#define MESSAGE_ARRAY fatStreamMessages
#include "foundation/MessageList.inc"
