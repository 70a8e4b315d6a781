// ExploreMessages.h -- the messages of the explore language.
#ifndef TARVELKIT_EXPLORE_SCRIPT_EXPLORE_MESSAGES_H
#define TARVELKIT_EXPLORE_SCRIPT_EXPLORE_MESSAGES_H

#include "foundation/MessagePair.h"

enum ExploreMessage {
#define MESSAGE(id, english, french) id,
#include "explore/script/ExploreMessages.def"
#undef MESSAGE
    exploreMessageCount
};

extern MessagePair exploreMessages[];

// The text of a message in the current language.
const char* messageText(ExploreMessage id);

#endif
