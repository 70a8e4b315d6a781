// StartMessages.h -- the messages of the Windows start, crash reports and
// console-control events.
#ifndef TARVELKIT_WINDOWS_START_START_MESSAGES_H
#define TARVELKIT_WINDOWS_START_START_MESSAGES_H

#include "foundation/MessagePair.h"

enum StartMessage {
#define MESSAGE(id, english, french) id,
#include "windows/start/StartMessages.def"
#undef MESSAGE
    startMessageCount
};

extern MessagePair startMessages[];

const char* messageText(StartMessage id);

#endif
