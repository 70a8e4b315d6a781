// StreamMessages.h -- the messages of the stream layer.
#ifndef TARVELKIT_IMAGING_STREAMS_STREAM_MESSAGES_H
#define TARVELKIT_IMAGING_STREAMS_STREAM_MESSAGES_H

#include "foundation/MessagePair.h"

enum StreamMessage {
#define MESSAGE(id, english, french) id,
#include "imaging/streams/StreamMessages.def"
#undef MESSAGE
    streamMessageCount
};

extern MessagePair streamMessages[];

// The text of a message in the current language.
const char* messageText(StreamMessage id);

#endif
