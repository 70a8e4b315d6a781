// EditorMessages.cpp -- storage of the editor window's messages.
#include "tui/editor/EditorMessages.h"

#define MESSAGE_LIST "tui/editor/EditorMessages.def"
#define MESSAGE_ENUM EditorMessage
#define MESSAGE_ARRAY editorMessages
#include "foundation/MessageList.inc"
