// ScreenMessages.cpp -- storage of the terminal back end's messages.
#include "linux/screen/ScreenMessages.h"

#define MESSAGE_LIST "linux/screen/ScreenMessages.def"
#define MESSAGE_ENUM ScreenMessage
#define MESSAGE_ARRAY screenMessages
#include "foundation/MessageList.inc"
