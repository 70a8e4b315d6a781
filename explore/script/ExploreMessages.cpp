// ExploreMessages.cpp -- storage of the explore language's messages.
#include "explore/script/ExploreMessages.h"

#define MESSAGE_LIST "explore/script/ExploreMessages.def"
#define MESSAGE_ENUM ExploreMessage
#define MESSAGE_ARRAY exploreMessages
#include "foundation/MessageList.inc"
