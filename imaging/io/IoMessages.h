// IoMessages.h -- the messages of the filesystem interface, the driver
// manager and the mount table.
#ifndef TARVELKIT_IMAGING_IO_IO_MESSAGES_H
#define TARVELKIT_IMAGING_IO_IO_MESSAGES_H

#include "foundation/MessagePair.h"

enum IoMessage {
#define MESSAGE(id, english, french) id,
#include "imaging/io/IoMessages.def"
#undef MESSAGE
    ioMessageCount
};

extern MessagePair ioMessages[];

// The text of a message in the current language.
const char* messageText(IoMessage id);

#endif
