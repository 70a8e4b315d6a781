// StreamBytes.cpp -- a sector stream's data kept in memory.
#include "support/StreamBytes.h"

#include "imaging/streams/Flux_Octet.h"
#include "support/MemoryByteSupport.h"

PumpResult saveToBytes(Flux* source, std::vector<uint8_t>* bytes, size_t bufferSize)
{
    MemoryByteSupport* memory = new MemoryByteSupport();
    Flux_Octet sink(0, memory);
    PumpResult result = pumpStreams(source, &sink, bufferSize);
    *bytes = memory->bytes;
    return result;
}

PumpResult restoreFromBytes(const std::vector<uint8_t>& bytes, Flux* destination,
                            size_t bufferSize)
{
    // The source reads a copy of the bytes handed to the memory support.
    Flux_Octet source(0, new MemoryByteSupport(bytes));
    return pumpStreams(&source, destination, bufferSize);
}
