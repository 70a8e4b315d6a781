// StreamMessages.cpp -- storage of the stream layer's messages.
#include "imaging/streams/StreamMessages.h"

#define MESSAGE_LIST "imaging/streams/StreamMessages.def"
#define MESSAGE_ENUM StreamMessage
#define MESSAGE_ARRAY streamMessages
#include "foundation/MessageList.inc"
