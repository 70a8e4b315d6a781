// FoundationMessages.h -- the messages of the foundation.
#ifndef TARVELKIT_FOUNDATION_FOUNDATION_MESSAGES_H
#define TARVELKIT_FOUNDATION_FOUNDATION_MESSAGES_H

#include "foundation/MessagePair.h"

enum FoundationMessage {
#define MESSAGE(id, english, french) id,
#include "foundation/FoundationMessages.def"
#undef MESSAGE
    foundationMessageCount
};

extern MessagePair foundationMessages[];

// The text of a message in the current language.
const char* messageText(FoundationMessage id);

// The banner line of this build (its word size), shown by both interfaces.
const char* programBanner();

#endif
