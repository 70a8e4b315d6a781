// DeviceMessages.cpp -- storage of the Windows device layer's messages.
#include "windows/devices/DeviceMessages.h"

#define MESSAGE_LIST "windows/devices/DeviceMessages.def"
#define MESSAGE_ENUM DeviceMessage
#define MESSAGE_ARRAY deviceMessages
#include "foundation/MessageList.inc"
