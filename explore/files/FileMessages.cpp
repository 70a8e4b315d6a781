// FileMessages.cpp -- storage of the copy and removal messages.
#include "explore/files/FileMessages.h"

#define MESSAGE_LIST "explore/files/FileMessages.def"
#define MESSAGE_ENUM FileMessage
#define MESSAGE_ARRAY fileMessages
#include "foundation/MessageList.inc"
