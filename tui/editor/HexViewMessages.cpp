// HexViewMessages.cpp -- storage of the hexadecimal view's texts.
#include "tui/editor/HexViewMessages.h"

#define MESSAGE_LIST "tui/editor/HexViewMessages.def"
#define MESSAGE_ENUM HexViewMessage
#define MESSAGE_ARRAY hexViewMessages
#include "foundation/MessageList.inc"
