// ChoiceMessages.h -- the titles, prompts and refusals of the full-screen
// choices and inputs.
#ifndef TARVELKIT_INTERFACE_CHOICE_MESSAGES_H
#define TARVELKIT_INTERFACE_CHOICE_MESSAGES_H

#include "foundation/MessagePair.h"

enum ChoiceMessage {
#define MESSAGE(id, english, french) id,
#include "interface/ChoiceMessages.def"
#undef MESSAGE
    choiceMessageCount
};

extern MessagePair choiceMessages[];

// The text of a message in the current language.
const char* messageText(ChoiceMessage id);

#endif
