// TextInterfaceMessages.cpp -- storage of the full-screen interface's texts.
#include "interface/TextInterfaceMessages.h"

#define MESSAGE_LIST "interface/TextInterfaceMessages.def"
#define MESSAGE_ENUM TextInterfaceMessage
#define MESSAGE_ARRAY textInterfaceMessages
#include "foundation/MessageList.inc"
