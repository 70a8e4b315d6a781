// BackupMessages.cpp -- storage of the backup file set's messages.
#include "imaging/backup/BackupMessages.h"

#define MESSAGE_LIST "imaging/backup/BackupMessages.def"
#define MESSAGE_ENUM BackupMessage
#define MESSAGE_ARRAY backupMessages
#include "foundation/MessageList.inc"
