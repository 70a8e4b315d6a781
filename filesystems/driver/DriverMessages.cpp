// DriverMessages.cpp -- storage of the filesystem drivers' messages.
#include "filesystems/driver/DriverMessages.h"

#define MESSAGE_LIST "filesystems/driver/DriverMessages.def"
#define MESSAGE_ENUM DriverMessage
#define MESSAGE_ARRAY driverMessages
#include "foundation/MessageList.inc"
