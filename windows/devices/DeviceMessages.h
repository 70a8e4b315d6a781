// DeviceMessages.h -- the messages of the Windows device layer.
#ifndef TARVELKIT_WINDOWS_DEVICES_DEVICE_MESSAGES_H
#define TARVELKIT_WINDOWS_DEVICES_DEVICE_MESSAGES_H

#include "foundation/MessagePair.h"

enum DeviceMessage {
#define MESSAGE(id, english, french) id,
#include "windows/devices/DeviceMessages.def"
#undef MESSAGE
    deviceMessageCount
};

extern MessagePair deviceMessages[];

const char* messageText(DeviceMessage id);

#endif
