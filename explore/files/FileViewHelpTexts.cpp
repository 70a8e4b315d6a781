// FileViewHelpTexts.cpp -- storage of the help texts of the file editor and
// viewer.
#include "explore/files/FileViewMessages.h"

#define MESSAGE_LIST "explore/files/FileViewHelpTexts.def"
#define MESSAGE_ENUM FileViewHelpText
#define MESSAGE_ARRAY fileViewHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"
