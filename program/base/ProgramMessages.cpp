// ProgramMessages.cpp -- storage of the program's messages.
#include "program/base/ProgramMessages.h"

#define MESSAGE_LIST "program/base/ProgramMessages.def"
#define MESSAGE_ENUM ProgramMessage
#define MESSAGE_ARRAY programMessages
#include "foundation/MessageList.inc"
