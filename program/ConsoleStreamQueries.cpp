// ConsoleStreamQueries.cpp -- what the progress display asks of a stream:
// its description for the "Source:" and "Destination:" lines, its size and
// its position.
#include "program/ConsoleUserInterface.h"

#include "imaging/streams/Flux.h"

char* ConsoleUserInterface::describeStream(Flux* stream)
{
    return stream != nullptr ? stream->getDescription(5) : nullptr;
}

uint64_t ConsoleUserInterface::streamPosition(Flux* stream)
{
    return stream != nullptr ? stream->getPosition() : 0;
}

uint64_t ConsoleUserInterface::streamSize(Flux* stream)
{
    return stream != nullptr ? stream->getSize() : 0;
}
