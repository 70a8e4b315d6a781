// SupportHelpTexts.cpp -- storage of the supports' long help texts.
#include "imaging/supports/SupportHelpTexts.h"

#define MESSAGE_LIST "imaging/supports/SupportHelpTexts.def"
#define MESSAGE_ENUM SupportHelpText
#define MESSAGE_ARRAY supportHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"
