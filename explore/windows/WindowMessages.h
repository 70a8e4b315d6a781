// WindowMessages.h -- the texts of the directory tree and of the directory
// and file choosers.
#ifndef TARVELKIT_EXPLORE_WINDOWS_WINDOW_MESSAGES_H
#define TARVELKIT_EXPLORE_WINDOWS_WINDOW_MESSAGES_H

#include "foundation/MessagePair.h"

enum WindowMessage {
#define MESSAGE(id, english, french) id,
#include "explore/windows/WindowMessages.def"
#undef MESSAGE
    windowMessageCount
};

extern MessagePair windowMessages[];

// The text of a message in the current language.
const char* messageText(WindowMessage id);

#endif
