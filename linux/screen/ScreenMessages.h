// ScreenMessages.h -- the messages of the terminal back end.
#ifndef TARVELKIT_LINUX_SCREEN_SCREEN_MESSAGES_H
#define TARVELKIT_LINUX_SCREEN_SCREEN_MESSAGES_H

#include "foundation/MessagePair.h"

enum ScreenMessage {
#define MESSAGE(id, english, french) id,
#include "linux/screen/ScreenMessages.def"
#undef MESSAGE
    screenMessageCount
};

extern MessagePair screenMessages[];

const char* messageText(ScreenMessage id);

#endif
