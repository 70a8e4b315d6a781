// ExplorerMessages.h -- the texts of the explorer window: column titles,
// function-key buttons and its two dialogs.
#ifndef TARVELKIT_EXPLORE_WINDOWS_EXPLORER_MESSAGES_H
#define TARVELKIT_EXPLORE_WINDOWS_EXPLORER_MESSAGES_H

#include "foundation/MessagePair.h"

enum ExplorerMessage {
#define MESSAGE(id, english, french) id,
#include "explore/windows/ExplorerMessages.def"
#undef MESSAGE
    explorerMessageCount
};

extern MessagePair explorerMessages[];

// The text of a message in the current language.
const char* messageText(ExplorerMessage id);

#endif
