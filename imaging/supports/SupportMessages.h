// SupportMessages.h -- the messages of the supports and partition tables.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SUPPORT_MESSAGES_H
#define TARVELKIT_IMAGING_SUPPORTS_SUPPORT_MESSAGES_H

#include "foundation/MessagePair.h"

enum SupportMessage {
#define MESSAGE(id, english, french) id,
#include "imaging/supports/SupportMessages.def"
#undef MESSAGE
    supportMessageCount
};

extern MessagePair supportMessages[];

// The text of a message in the current language.
const char* messageText(SupportMessage id);

#endif
