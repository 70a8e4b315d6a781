// MountHelpTexts.h -- the Windows help texts of the full-screen interface.
#ifndef TARVELKIT_WINDOWS_MOUNT_HELP_TEXTS_H
#define TARVELKIT_WINDOWS_MOUNT_HELP_TEXTS_H

#include "foundation/MessagePair.h"

enum MountHelpText {
#define MESSAGE(id, english, french) id,
#include "windows/MountHelpTexts.def"
#undef MESSAGE
    mountHelpTextCount
};

extern MessagePair mountHelpTexts[];

const char* messageText(MountHelpText id);

#endif
