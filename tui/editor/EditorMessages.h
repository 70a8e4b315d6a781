// EditorMessages.h -- the messages of the editor window.
#ifndef TARVELKIT_TUI_EDITOR_EDITOR_MESSAGES_H
#define TARVELKIT_TUI_EDITOR_EDITOR_MESSAGES_H

#include "foundation/MessagePair.h"

enum EditorMessage {
// Each entry of the list becomes one enumerator in list order, and the last value gives the number
// of messages.
#define MESSAGE(id, english, french) id,
#include "tui/editor/EditorMessages.def"
#undef MESSAGE
    editorMessageCount
};

extern MessagePair editorMessages[];

const char* messageText(EditorMessage id);

#endif
