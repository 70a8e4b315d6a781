// ChoiceMessages.cpp -- storage of the texts of the choices and inputs.
#include "interface/ChoiceMessages.h"

#define MESSAGE_LIST "interface/ChoiceMessages.def"
#define MESSAGE_ENUM ChoiceMessage
#define MESSAGE_ARRAY choiceMessages
#include "foundation/MessageList.inc"
