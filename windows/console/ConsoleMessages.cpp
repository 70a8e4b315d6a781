// ConsoleMessages.cpp -- storage of the console's messages.
#include "windows/console/ConsoleMessages.h"

#define MESSAGE_LIST "windows/console/ConsoleMessages.def"
#define MESSAGE_ENUM ConsoleMessage
#define MESSAGE_ARRAY consoleMessages
#include "foundation/MessageList.inc"
