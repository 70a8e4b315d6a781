// SupportMessages.cpp -- storage of the supports' messages.
#include "imaging/supports/SupportMessages.h"

#define MESSAGE_LIST "imaging/supports/SupportMessages.def"
#define MESSAGE_ENUM SupportMessage
#define MESSAGE_ARRAY supportMessages
#include "foundation/MessageList.inc"
