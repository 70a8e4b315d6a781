// StreamHelpTexts.h -- the long help texts of the stream layer's windows.
#ifndef TARVELKIT_IMAGING_STREAMS_STREAM_HELP_TEXTS_H
#define TARVELKIT_IMAGING_STREAMS_STREAM_HELP_TEXTS_H

#include "foundation/MessagePair.h"

enum StreamHelpText {
#define MESSAGE(id, english, french) id,
#include "imaging/streams/StreamHelpTexts.def"
#undef MESSAGE
    streamHelpTextCount
};

extern MessagePair streamHelpTexts[];

// The text of a help entry in the current language.
const char* messageText(StreamHelpText id);

#endif
