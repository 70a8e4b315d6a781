// NtfsStreamMessages.cpp -- storage of the NTFS save stream's messages.
#include "filesystems/ntfs/NtfsStreamMessages.h"

#define MESSAGE_LIST "filesystems/ntfs/NtfsStreamMessages.def"
#define MESSAGE_ENUM NtfsStreamMessage
#define MESSAGE_ARRAY ntfsStreamMessages
#include "foundation/MessageList.inc"
