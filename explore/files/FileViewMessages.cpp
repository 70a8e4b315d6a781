// FileViewMessages.cpp -- storage of the file viewing messages.
#include "explore/files/FileViewMessages.h"

#define MESSAGE_LIST "explore/files/FileViewMessages.def"
#define MESSAGE_ENUM FileViewMessage
#define MESSAGE_ARRAY fileViewMessages
#include "foundation/MessageList.inc"
