// ServiceMessages.cpp -- storage of the Windows system services' messages.
#include "windows/devices/ServiceMessages.h"

#define MESSAGE_LIST "windows/devices/ServiceMessages.def"
#define MESSAGE_ENUM ServiceMessage
#define MESSAGE_ARRAY serviceMessages
#include "foundation/MessageList.inc"
