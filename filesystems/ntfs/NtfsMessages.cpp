// NtfsMessages.cpp -- storage of the NTFS driver's messages.
#include "filesystems/ntfs/NtfsMessages.h"

#define MESSAGE_LIST "filesystems/ntfs/NtfsMessages.def"
#define MESSAGE_ENUM NtfsMessage
#define MESSAGE_ARRAY ntfsMessages
#include "foundation/MessageList.inc"
