// ProgressMessages.cpp -- storage of the progress window's labels.
#include "tui/widgets/ProgressMessages.h"

#define MESSAGE_LIST "tui/widgets/ProgressMessages.def"
#define MESSAGE_ENUM ProgressMessage
#define MESSAGE_ARRAY progressMessages
#include "foundation/MessageList.inc"
