// Flux_Octet.cpp -- the byte stream.
#include "imaging/streams/Flux_Octet.h"

#include <cstdlib>

#include "imaging/backup/Support_Octet.h"
#include "imaging/streams/FluxOctetState.h"
#include "imaging/streams/FluxOctetStateList.h"

namespace {

// A restart point of plain data: two positions.
const uint64_t kPlainStateSize = 24;

}  // namespace

// Mode 0 until attachCheckpoints runs; position counts stream bytes from the start of each pass.
Flux_Octet::Flux_Octet(int format, Support_Octet* byteSupport)
    : Flux(kKindBytes), support(byteSupport), checkpointMode(0), checkpoints(nullptr),
      position(0), keptCopy(nullptr), compressionFormat(format)
{
}

Flux_Octet::~Flux_Octet()
{
    // The stream owns its support and any parked copy; a parked copy was built with a null
    // support, so its own delete does nothing there.
    delete support;
    delete keptCopy;
}

char* Flux_Octet::getDescription(int kind)
{
    return support->getDescription(kind);
}

uint64_t Flux_Octet::getSize()
{
    return support->getFileDataSize();
}

uint64_t Flux_Octet::getPosition()
{
    return support->getFilePosition();
}

const char* Flux_Octet::checkFileCreation(const char* path, int)
{
    return support->checkFileCreation(path);
}

const char* Flux_Octet::checkRestoreFiles(const StringArray& names)
{
    return support->checkRestoreFiles(names);
}

void Flux_Octet::fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits*)
{
    support->fillHeader(header);
    // The compression byte is written after the support's part so that it overrides whatever that
    // part left there: 0 for plain bytes, 1 for Flux_ZLib.
    header->compression = static_cast<uint8_t>(compressionFormat);
}

void Flux_Octet::setErrorCallback(ErrorCallback callback)
{
    Flux::setErrorCallback(callback);
    // A parked copy has no support, so only the stream itself gets the callback.
    if (support != nullptr)
        support->setErrorCallback(callback);
}

void Flux_Octet::setFatalErrorCallback(FatalErrorCallback callback)
{
    Flux::setFatalErrorCallback(callback);
    if (support != nullptr)
        support->setFatalErrorCallback(callback);
}

void Flux_Octet::applyOptions()
{
    support->applyOptions();
}

void Flux_Octet::startRead()
{
    position = 0;
    char* text = support->startRead();
    if (text != nullptr)
        callFonctionErreurFatale(text, 0);
    // In mode 1 the first restart point is taken at stream position 0, right after the support
    // starts.
    if (checkpointMode == 1)
        addCheckpoint();
}

void Flux_Octet::startWrite()
{
    position = 0;
    char* text = support->startWrite();
    if (text != nullptr)
        callFonctionErreurFatale(text, 0);
}

uint64_t Flux_Octet::read(void* buffer, size_t capacity)
{
    uint64_t count = support->read(buffer, capacity);
    position += count;
    return count;
}

uint64_t Flux_Octet::write(const void* data, size_t length)
{
    uint64_t count = support->write(data, length);
    position += count;
    return count;
}

char* Flux_Octet::endRead()
{
    return support->endRead();
}

char* Flux_Octet::endWrite()
{
    return support->endWrite();
}

int Flux_Octet::attachCheckpoints(FluxOctetStateList* list, bool recordFiles)
{
    checkpoints = list;
    list->owner = this;
    checkpointMode = 1;
    return support->prepareRandomAccess(recordFiles);
}

void Flux_Octet::setSequentialMode()
{
    // Mode 0 stays 0: without a list there is nothing to stop recording.
    if (checkpointMode == 1)
        checkpointMode = 2;
    support->setSequentialMode();
}

void Flux_Octet::closeAll()
{
    support->closeAll();
}

void Flux_Octet::addCheckpoint()
{
    if (checkpoints != nullptr)
        checkpoints->addCheckpoint(saveState());
}

// Plain bytes map one to one onto the support's data stream, so one
// restart point at the start serves every offset.
void Flux_Octet::restoreState(FluxOctetState* state, uint64_t skip)
{
    // Plain bytes map one to one, so the skip is added directly. For example, a state at (0, 0)
    // with a skip of 5000 seeks the support to 5000 and sets the position to 5000.
    char* text = support->seek(state->supportPosition + skip);
    if (text != nullptr)
        callFonctionErreurFatale(text, 0);
    position = state->streamPosition + skip;
}

void Flux_Octet::skipForward(uint64_t count)
{
    // The seek is relative to where the support stands now, not to a restart point.
    char* text = support->seek(support->getPosition() + count);
    if (text != nullptr)
        callFonctionErreurFatale(text, 0);
    position += count;
}

FluxOctetState* Flux_Octet::saveState()
{
    return new FluxOctetState(position, support->getPosition());
}

uint64_t Flux_Octet::getStateSize()
{
    return kPlainStateSize;
}

bool Flux_Octet::keepCopy()
{
    // A copy is parked only during the main pass and only one at a time; a second keepCopy before
    // returnToCopy is refused.
    if (checkpointMode != 1 || keptCopy != nullptr)
        return false;
    if (!support->keepCopy())
        return false;
    if (!duplicate(nullptr, this))
        return false;
    // Mode 2 marks the parked copy until returnToCopy sets mode 1 again.
    checkpointMode = 2;
    return true;
}

bool Flux_Octet::returnToCopy()
{
    if (checkpointMode != 2 || keptCopy == nullptr)
        return false;
    if (!support->returnToCopy())
        return false;
    Flux_Octet* copy = keptCopy;
    // The copy's position is put back onto this stream; the copy is deleted and mode 1 restored
    // even when duplicate fails.
    bool result = duplicate(this, copy);
    delete copy;
    keptCopy = nullptr;
    checkpointMode = 1;
    return result;
}

bool Flux_Octet::duplicate(Flux_Octet* destination, Flux_Octet* source)
{
    if (destination == nullptr) {
        // The parked copy has no support of its own and is recorded as keptCopy so that
        // returnToCopy and the destructor can find it.
        destination = new Flux_Octet(source->compressionFormat, nullptr);
        keptCopy = destination;
    }
    destination->position = source->position;
    return true;
}
