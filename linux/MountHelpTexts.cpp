// MountHelpTexts.cpp -- storage of the Linux help texts of the full-screen
// interface, and the mount help of its file choice: mounted partitions are
// named "//<number>" here.
#include "linux/MountHelpTexts.h"

#include "interface/MountHelp.h"

#define MESSAGE_LIST "linux/MountHelpTexts.def"
#define MESSAGE_ENUM MountHelpText
#define MESSAGE_ARRAY mountHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"

const char* mountHelpText()
{
    return messageText(helpMountPartition);
}
