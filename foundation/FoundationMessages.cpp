// FoundationMessages.cpp -- storage of the foundation's messages.
#include "foundation/FoundationMessages.h"

#include "host/HostFamily.h"

// The three names below are defined before MessageList.inc is included, so that file builds the
// FoundationMessage texts into foundationMessages.
#define MESSAGE_LIST "foundation/FoundationMessages.def"
#define MESSAGE_ENUM FoundationMessage
#define MESSAGE_ARRAY foundationMessages
#include "foundation/MessageList.inc"

const char* programBanner()
{
    // Pointer size decides the banner: 8 bytes picks the 64-bit text, any other size the 32-bit
    // one.
    bool wide = sizeof(void*) == 8;
    if (hostFamily() == kHostFamilyWindows)
        return messageText(wide ? msgWindowsBanner64 : msgWindowsBanner32);
    return messageText(wide ? msgConsoleBanner64 : msgConsoleBanner32);
}
