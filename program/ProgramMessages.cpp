// ProgramMessages.cpp -- storage of the program's messages.
#include "program/ProgramMessages.h"

#define MESSAGE_LIST "program/ProgramMessages.def"
#define MESSAGE_ENUM ProgramMessage
#define MESSAGE_ARRAY programMessages
#include "foundation/MessageList.inc"
