// DriverMessages.h -- the messages of the generic driver over a support.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_DRIVER_MESSAGES_H
#define TARVELKIT_FILESYSTEMS_DRIVER_DRIVER_MESSAGES_H

#include "foundation/MessagePair.h"

enum DriverMessage {
#define MESSAGE(id, english, french) id,
#include "filesystems/driver/DriverMessages.def"
#undef MESSAGE
    driverMessageCount
};

extern MessagePair driverMessages[];

const char* messageText(DriverMessage id);

#endif
