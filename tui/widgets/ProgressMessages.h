// ProgressMessages.h -- the labels of the progress window and of its error
// list.
#ifndef TARVELKIT_TUI_WIDGETS_PROGRESS_MESSAGES_H
#define TARVELKIT_TUI_WIDGETS_PROGRESS_MESSAGES_H

#include "foundation/MessagePair.h"

enum ProgressMessage {
#define MESSAGE(id, english, french) id,
#include "tui/widgets/ProgressMessages.def"
#undef MESSAGE
    progressMessageCount
};

extern MessagePair progressMessages[];

// The text of a message in the current language.
const char* messageText(ProgressMessage id);

#endif
