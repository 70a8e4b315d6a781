// DialogMessages.h -- the labels of the standard buttons and the texts of
// the dialogs and message boxes.
#ifndef TARVELKIT_TUI_WIDGETS_DIALOG_MESSAGES_H
#define TARVELKIT_TUI_WIDGETS_DIALOG_MESSAGES_H

#include "foundation/MessagePair.h"

enum DialogMessage {
#define MESSAGE(id, english, french) id,
#include "tui/widgets/DialogMessages.def"
#undef MESSAGE
    dialogMessageCount
};

extern MessagePair dialogMessages[];

// The text of a message in the current language.
const char* messageText(DialogMessage id);

#endif
