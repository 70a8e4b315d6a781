// FluxZlibState.h -- a restart point of the compressed stream: the
// positions and a copy of the decompressor.
#ifndef TARVELKIT_IMAGING_STREAMS_FLUX_ZLIB_STATE_H
#define TARVELKIT_IMAGING_STREAMS_FLUX_ZLIB_STATE_H

#include <cstdint>
#include <zlib.h>

#include "imaging/streams/FluxOctetState.h"

// supportPosition is where the first compressed byte that the copied
// decompressor has not taken lies: a restore reads on from there.
class FluxZlibState : public FluxOctetState
{
public:
    // inflateState must hold a copy made by inflateCopy; the state ends it.
    FluxZlibState(uint64_t streamPosition, uint64_t supportPosition, bool streamEnded)
        : FluxOctetState(streamPosition, supportPosition), streamEnded(streamEnded)
    {
    }
    ~FluxZlibState() override { inflateEnd(&inflateState); }

    z_stream inflateState;
    // The zlib stream under way had reported its end: only the end of the
    // data may follow.
    bool streamEnded;
};

#endif
