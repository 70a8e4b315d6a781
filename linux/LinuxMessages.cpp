// LinuxMessages.cpp -- storage of the Linux system layer's messages.
#include "linux/LinuxMessages.h"

#define MESSAGE_LIST "linux/LinuxMessages.def"
#define MESSAGE_ENUM LinuxMessage
#define MESSAGE_ARRAY linuxMessages
#include "foundation/MessageList.inc"
