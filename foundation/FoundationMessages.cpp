// FoundationMessages.cpp -- storage of the foundation's messages.
#include "foundation/FoundationMessages.h"

#define MESSAGE_LIST "foundation/FoundationMessages.def"
#define MESSAGE_ENUM FoundationMessage
#define MESSAGE_ARRAY foundationMessages
#include "foundation/MessageList.inc"

const char* programBanner()
{
    return messageText(sizeof(void*) == 8 ? msgConsoleBanner64 : msgConsoleBanner32);
}
