// FileChoiceMessages.cpp -- storage of the file choice's texts.
#include "interface/FileChoiceMessages.h"

#define MESSAGE_LIST "interface/FileChoiceMessages.def"
#define MESSAGE_ENUM FileChoiceMessage
#define MESSAGE_ARRAY fileChoiceMessages
#define MESSAGE_KIND kMessageTexts
#include "foundation/MessageList.inc"
