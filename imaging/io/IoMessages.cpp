// IoMessages.cpp -- storage of the filesystem interface's messages.
#include "imaging/io/IoMessages.h"

#define MESSAGE_LIST "imaging/io/IoMessages.def"
#define MESSAGE_ENUM IoMessage
#define MESSAGE_ARRAY ioMessages
#include "foundation/MessageList.inc"
