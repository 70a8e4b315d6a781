// CopyDialogMessages.cpp -- storage of the copy dialog's texts.
#include "explore/files/CopyDialogMessages.h"

#define MESSAGE_LIST "explore/files/CopyDialogMessages.def"
#define MESSAGE_ENUM CopyDialogMessage
#define MESSAGE_ARRAY copyDialogMessages
#include "foundation/MessageList.inc"
