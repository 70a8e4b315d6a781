// CopyDialogMessages.h -- the texts of the dialog that follows a copy or a
// removal of files.
#ifndef TARVELKIT_EXPLORE_FILES_COPY_DIALOG_MESSAGES_H
#define TARVELKIT_EXPLORE_FILES_COPY_DIALOG_MESSAGES_H

#include "foundation/MessagePair.h"

enum CopyDialogMessage {
#define MESSAGE(id, english, french) id,
#include "explore/files/CopyDialogMessages.def"
#undef MESSAGE
    copyDialogMessageCount
};

extern MessagePair copyDialogMessages[];

// The text of a message in the current language.
const char* messageText(CopyDialogMessage id);

#endif
