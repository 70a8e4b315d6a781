// MountHelpTexts.cpp -- storage of the Windows help texts of the full-screen
// interface, and the mount help of its file choice: mounted partitions are
// named "<number>:" here, as drives.
#include "windows/MountHelpTexts.h"

#include "interface/MountHelp.h"

#define MESSAGE_LIST "windows/MountHelpTexts.def"
#define MESSAGE_ENUM MountHelpText
#define MESSAGE_ARRAY mountHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"

const char* mountHelpText()
{
    return messageText(helpMountPartition);
}
