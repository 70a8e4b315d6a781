// BootRepairHelpTexts.cpp -- storage of the boot repairs' help texts.
#include "program/boot/BootRepairMessages.h"

#define MESSAGE_LIST "program/boot/BootRepairHelpTexts.def"
#define MESSAGE_ENUM BootRepairHelpText
#define MESSAGE_ARRAY bootRepairHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"
