// ExploreHelpTexts.h -- the help texts of the explore language.
#ifndef TARVELKIT_EXPLORE_SCRIPT_EXPLORE_HELP_TEXTS_H
#define TARVELKIT_EXPLORE_SCRIPT_EXPLORE_HELP_TEXTS_H

#include "foundation/MessagePair.h"

enum ExploreHelpText {
#define MESSAGE(id, english, french) id,
#include "explore/script/ExploreHelpTexts.def"
#undef MESSAGE
    exploreHelpTextCount
};

extern MessagePair exploreHelpTexts[];

// The text of a help text in the current language.
const char* messageText(ExploreHelpText id);

#endif
