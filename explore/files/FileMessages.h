// FileMessages.h -- the messages of copying and removing files.
#ifndef TARVELKIT_EXPLORE_FILES_FILE_MESSAGES_H
#define TARVELKIT_EXPLORE_FILES_FILE_MESSAGES_H

#include "foundation/MessagePair.h"

enum FileMessage {
#define MESSAGE(id, english, french) id,
#include "explore/files/FileMessages.def"
#undef MESSAGE
    fileMessageCount
};

extern MessagePair fileMessages[];

// The text of a message in the current language.
const char* messageText(FileMessage id);

#endif
