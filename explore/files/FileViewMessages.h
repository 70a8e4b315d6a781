// FileViewMessages.h -- the messages and help texts of file viewing and
// editing in exploration.
#ifndef TARVELKIT_EXPLORE_FILES_FILE_VIEW_MESSAGES_H
#define TARVELKIT_EXPLORE_FILES_FILE_VIEW_MESSAGES_H

#include "foundation/MessagePair.h"

enum FileViewMessage {
#define MESSAGE(id, english, french) id,
#include "explore/files/FileViewMessages.def"
#undef MESSAGE
    fileViewMessageCount
};

enum FileViewHelpText {
#define MESSAGE(id, english, french) id,
#include "explore/files/FileViewHelpTexts.def"
#undef MESSAGE
    fileViewHelpTextCount
};

extern MessagePair fileViewMessages[];
extern MessagePair fileViewHelpTexts[];

// The text of a message or help text in the current language.
const char* messageText(FileViewMessage id);
const char* messageText(FileViewHelpText id);

#endif
