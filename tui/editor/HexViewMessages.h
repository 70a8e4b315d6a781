// HexViewMessages.h -- the questions, errors and labels of the hexadecimal
// view and its window.
#ifndef TARVELKIT_TUI_EDITOR_HEX_VIEW_MESSAGES_H
#define TARVELKIT_TUI_EDITOR_HEX_VIEW_MESSAGES_H

#include "foundation/MessagePair.h"

enum HexViewMessage {
#define MESSAGE(id, english, french) id,
#include "tui/editor/HexViewMessages.def"
#undef MESSAGE
    hexViewMessageCount
};

extern MessagePair hexViewMessages[];

// The text of a message in the current language.
const char* messageText(HexViewMessage id);

#endif
