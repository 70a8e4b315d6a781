// ProgramMessages.h -- the messages of the program's own modules.
#ifndef TARVELKIT_PROGRAM_BASE_PROGRAM_MESSAGES_H
#define TARVELKIT_PROGRAM_BASE_PROGRAM_MESSAGES_H

#include "foundation/MessagePair.h"

enum ProgramMessage {
#define MESSAGE(id, english, french) id,
#include "program/base/ProgramMessages.def"
#undef MESSAGE
    programMessageCount
};

extern MessagePair programMessages[];

// The text of a message in the current language.
const char* messageText(ProgramMessage id);

#endif
