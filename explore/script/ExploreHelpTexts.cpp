// ExploreHelpTexts.cpp -- storage of the explore language's help texts.
#include "explore/script/ExploreHelpTexts.h"

#define MESSAGE_LIST "explore/script/ExploreHelpTexts.def"
#define MESSAGE_ENUM ExploreHelpText
#define MESSAGE_ARRAY exploreHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"
