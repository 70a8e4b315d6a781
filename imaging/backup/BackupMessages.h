// BackupMessages.h -- the messages of the backup file set and its header.
#ifndef TARVELKIT_IMAGING_BACKUP_BACKUP_MESSAGES_H
#define TARVELKIT_IMAGING_BACKUP_BACKUP_MESSAGES_H

#include "foundation/MessagePair.h"

enum BackupMessage {
#define MESSAGE(id, english, french) id,
#include "imaging/backup/BackupMessages.def"
#undef MESSAGE
    backupMessageCount
};

extern MessagePair backupMessages[];

// The text of a message in the current language.
const char* messageText(BackupMessage id);

#endif
