// BootRepairMessages.cpp -- storage of the boot repairs' messages.
#include "program/boot/BootRepairMessages.h"

#define MESSAGE_LIST "program/boot/BootRepairMessages.def"
#define MESSAGE_ENUM BootRepairMessage
#define MESSAGE_ARRAY bootRepairMessages
#include "foundation/MessageList.inc"
