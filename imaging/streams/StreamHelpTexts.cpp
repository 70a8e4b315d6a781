// StreamHelpTexts.cpp -- storage of the stream layer's long help texts.
#include "imaging/streams/StreamHelpTexts.h"

#define MESSAGE_LIST "imaging/streams/StreamHelpTexts.def"
#define MESSAGE_ENUM StreamHelpText
#define MESSAGE_ARRAY streamHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"
