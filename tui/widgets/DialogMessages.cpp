// DialogMessages.cpp -- storage of the dialog texts.
#include "tui/widgets/DialogMessages.h"

#define MESSAGE_LIST "tui/widgets/DialogMessages.def"
#define MESSAGE_ENUM DialogMessage
#define MESSAGE_ARRAY dialogMessages
#include "foundation/MessageList.inc"
