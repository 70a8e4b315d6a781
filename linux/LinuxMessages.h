// LinuxMessages.h -- the messages of the Linux system layer.
#ifndef TARVELKIT_LINUX_LINUX_MESSAGES_H
#define TARVELKIT_LINUX_LINUX_MESSAGES_H

#include "foundation/MessagePair.h"

enum LinuxMessage {
#define MESSAGE(id, english, french) id,
#include "linux/LinuxMessages.def"
#undef MESSAGE
    linuxMessageCount
};

extern MessagePair linuxMessages[];

const char* messageText(LinuxMessage id);

#endif
