// FluxOctetState.h -- a restart point of a byte stream: where the stream
// and its support stood at one moment.
#ifndef TARVELKIT_IMAGING_STREAMS_FLUX_OCTET_STATE_H
#define TARVELKIT_IMAGING_STREAMS_FLUX_OCTET_STATE_H

#include <cstdint>

class FluxOctetState
{
public:
    FluxOctetState(uint64_t streamPosition, uint64_t supportPosition)
        : streamPosition(streamPosition), supportPosition(supportPosition)
    {
    }
    virtual ~FluxOctetState() {}

    uint64_t streamPosition;   // the stream's position when taken
    uint64_t supportPosition;  // the support's offset in its data stream
};

#endif
