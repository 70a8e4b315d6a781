// ExplorerMessages.cpp -- storage of the explorer window's texts.
#include "explore/windows/ExplorerMessages.h"

#define MESSAGE_LIST "explore/windows/ExplorerMessages.def"
#define MESSAGE_ENUM ExplorerMessage
#define MESSAGE_ARRAY explorerMessages
#include "foundation/MessageList.inc"
