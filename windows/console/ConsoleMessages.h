// ConsoleMessages.h -- the messages of the console screen and input.
#ifndef TARVELKIT_WINDOWS_CONSOLE_CONSOLE_MESSAGES_H
#define TARVELKIT_WINDOWS_CONSOLE_CONSOLE_MESSAGES_H

#include "foundation/MessagePair.h"

enum ConsoleMessage {
#define MESSAGE(id, english, french) id,
#include "windows/console/ConsoleMessages.def"
#undef MESSAGE
    consoleMessageCount
};

extern MessagePair consoleMessages[];

const char* messageText(ConsoleMessage id);

#endif
