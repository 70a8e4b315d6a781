// StartMessages.cpp -- storage of the Windows start's messages.
#include "windows/start/StartMessages.h"

#define MESSAGE_LIST "windows/start/StartMessages.def"
#define MESSAGE_ENUM StartMessage
#define MESSAGE_ARRAY startMessages
#include "foundation/MessageList.inc"
