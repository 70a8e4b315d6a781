// FileChoiceMessages.cpp -- storage of the file choice's texts.
#include "tui/interface/FileChoiceMessages.h"

#define MESSAGE_LIST "tui/interface/FileChoiceMessages.def"
#define MESSAGE_ENUM FileChoiceMessage
#define MESSAGE_ARRAY fileChoiceMessages
#define MESSAGE_KIND kMessageTexts
#include "foundation/MessageList.inc"
