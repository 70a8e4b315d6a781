// HostPathMessages.h -- the messages of the mount table's drive-letter
// paths.
#ifndef TARVELKIT_WINDOWS_HOST_HOST_PATH_MESSAGES_H
#define TARVELKIT_WINDOWS_HOST_HOST_PATH_MESSAGES_H

#include "foundation/MessagePair.h"

enum HostPathMessage {
#define MESSAGE(id, english, french) id,
#include "windows/host/HostPathMessages.def"
#undef MESSAGE
    hostPathMessageCount
};

extern MessagePair hostPathMessages[];

const char* messageText(HostPathMessage id);

#endif
