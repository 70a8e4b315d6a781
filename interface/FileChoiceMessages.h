// FileChoiceMessages.h -- the texts of the full-screen file choice and of
// the mount message.
#ifndef TARVELKIT_INTERFACE_FILE_CHOICE_MESSAGES_H
#define TARVELKIT_INTERFACE_FILE_CHOICE_MESSAGES_H

#include "foundation/MessagePair.h"

enum FileChoiceMessage {
#define MESSAGE(id, english, french) id,
#include "interface/FileChoiceMessages.def"
#undef MESSAGE
    fileChoiceMessageCount
};

extern MessagePair fileChoiceMessages[];

const char* messageText(FileChoiceMessage id);

#endif
