// ServiceMessages.h -- the messages of the Windows system services.
#ifndef TARVELKIT_WINDOWS_DEVICES_SERVICE_MESSAGES_H
#define TARVELKIT_WINDOWS_DEVICES_SERVICE_MESSAGES_H

#include "foundation/MessagePair.h"

// Each MESSAGE entry of the .def list becomes one enumerator, in file order. serviceMessageCount
// follows the last one, so it equals the number of entries.
enum ServiceMessage {
#define MESSAGE(id, english, french) id,
#include "windows/devices/ServiceMessages.def"
#undef MESSAGE
    serviceMessageCount
};

extern MessagePair serviceMessages[];

const char* messageText(ServiceMessage id);

#endif
