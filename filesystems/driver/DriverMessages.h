// DriverMessages.h -- the messages shared by the filesystem drivers.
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
