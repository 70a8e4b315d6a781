// ChoiceMessages.cpp -- storage of the texts of the choices and inputs.
#include "tui/interface/ChoiceMessages.h"

#define MESSAGE_LIST "tui/interface/ChoiceMessages.def"
#define MESSAGE_ENUM ChoiceMessage
#define MESSAGE_ARRAY choiceMessages
#include "foundation/MessageList.inc"
