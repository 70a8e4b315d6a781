// TextInterfaceMessages.h -- the texts of the full-screen interface's own
// screen lines and messages.
#ifndef TARVELKIT_INTERFACE_TEXT_INTERFACE_MESSAGES_H
#define TARVELKIT_INTERFACE_TEXT_INTERFACE_MESSAGES_H

#include "foundation/MessagePair.h"

enum TextInterfaceMessage {
#define MESSAGE(id, english, french) id,
#include "interface/TextInterfaceMessages.def"
#undef MESSAGE
    textInterfaceMessageCount
};

extern MessagePair textInterfaceMessages[];

// The text of a message in the current language.
const char* messageText(TextInterfaceMessage id);

#endif
