// WindowMessages.cpp -- storage of the tree and chooser texts.
#include "explore/windows/WindowMessages.h"

#define MESSAGE_LIST "explore/windows/WindowMessages.def"
#define MESSAGE_ENUM WindowMessage
#define MESSAGE_ARRAY windowMessages
#include "foundation/MessageList.inc"
