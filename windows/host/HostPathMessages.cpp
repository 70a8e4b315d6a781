// HostPathMessages.cpp -- storage of the drive-letter paths' messages.
#include "windows/host/HostPathMessages.h"

#define MESSAGE_LIST "windows/host/HostPathMessages.def"
#define MESSAGE_ENUM HostPathMessage
#define MESSAGE_ARRAY hostPathMessages
#include "foundation/MessageList.inc"
