// TextInterfaceMessages.cpp -- storage of the full-screen interface's texts.
#include "tui/interface/TextInterfaceMessages.h"

#define MESSAGE_LIST "tui/interface/TextInterfaceMessages.def"
#define MESSAGE_ENUM TextInterfaceMessage
#define MESSAGE_ARRAY textInterfaceMessages
#include "foundation/MessageList.inc"
