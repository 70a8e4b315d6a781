// Flux.cpp -- root of every stream.
#include "imaging/streams/Flux.h"

#include "foundation/FatalStop.h"
#include "host/TransferLimits.h"

namespace {

// Until the program installs its own, an error of any kind ends the run:
// a stream used before its set-up must not go on silently.
void stopOnError(const char* text)
{
    fatalError(text, kFatalCallTree, 1);
}

void stopOnFatalError(const char* text, uint32_t code)
{
    fatalError(text, code | kFatalCallTree, 1);
}

}  // namespace

Flux::Flux(int kind)
    : errorCallback(stopOnError), fatalErrorCallback(stopOnFatalError), streamKind(kind)
{
}

Flux::Flux(const Flux& other)
    : errorCallback(other.errorCallback),
      fatalErrorCallback(other.fatalErrorCallback),
      streamKind(other.streamKind)
{
}

Flux::~Flux()
{
}

void Flux::setErrorCallback(ErrorCallback callback)
{
    errorCallback = callback;
}

void Flux::setFatalErrorCallback(FatalErrorCallback callback)
{
    fatalErrorCallback = callback;
}

uint64_t Flux::getMemoryNeeded()
{
    return 2 * static_cast<uint64_t>(maxTransferBytes());
}

void Flux::callFonctionErreurFatale(const char* text, uint32_t code) const
{
    if (fatalErrorCallback != nullptr)
        fatalErrorCallback(text, code);
    unexpectedCall("void Flux::callFonctionErreurFatale(const char*, uint32_t) const");
}
