// BootRepairMessages.cpp -- storage of the boot repairs' messages.
#include "program/BootRepairMessages.h"

#define MESSAGE_LIST "program/BootRepairMessages.def"
#define MESSAGE_ENUM BootRepairMessage
#define MESSAGE_ARRAY bootRepairMessages
#include "foundation/MessageList.inc"
