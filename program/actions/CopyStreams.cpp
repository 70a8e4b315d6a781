// CopyStreams.cpp -- the copy pump.
#include "program/actions/CopyStreams.h"

#include <cstdlib>
#include <cstring>

#include "foundation/AlignedBuffer.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/PacingClock.h"
#include "foundation/RunStops.h"
#include "foundation/TransferSizing.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/TransferLimits.h"
#include "host/WallClock.h"
#include "imaging/streams/Flux.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/RawFiles.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"
#include "program/options/OptionsFull.h"

namespace {

// Milliseconds of the last periodic ring; 0 before the first tick.
uint64_t lastPeriodicRing = 0;

int beepIntervalSeconds()
{
    OptionsFull* options = optionsAs<OptionsFull>();
    return options != nullptr ? options->getBeepInterval() : 0;
}

bool sourceLeavesOutSwap(Flux* source)
{
    if (source->getStreamKind() != Flux::kKindSectors)
        return false;
    return (static_cast<Flux_Bloc*>(source)->getFlags() & Flux_Bloc::kFlagWithoutSwap) != 0;
}

uint64_t largest(uint64_t a, uint64_t b)
{
    return a > b ? a : b;
}

// Shows an end text of a stream as an error; false when there was one.
bool reportEndText(char* text)
{
    if (text == nullptr)
        return true;
    showError(text);
    free(text);
    return false;
}

}  // namespace

void resetProgressTick()
{
    lastPeriodicRing = 0;
}

void progressTick()
{
    UserInterface* ui = currentUserInterface;
    int interval = beepIntervalSeconds();
    if (interval != 0) {
        PacingClock* clock = pacingClock();
        uint64_t now = clock->milliseconds();
        if (lastPeriodicRing == 0) {
            lastPeriodicRing = now;
        } else if (wallClockElapsed(lastPeriodicRing, now) >= (uint64_t)interval * 1000) {
            ui->setBeepSpacing(true);
            ui->beep();
            clock->sleepMilliseconds(250);
            ui->beep();
            lastPeriodicRing = clock->milliseconds();
        }
    }
    ui->updateProgress();
    if (ui->isEscapePressed()) {
        ui->pauseProgressTimer();
        if (ui->askQuestion(messageText(msgConfirmationTitle), messageText(msgConfirmCancel),
                            nullptr, false)) {
            ui->closeProgress(false);
            stopWithStatus(2);
        }
        ui->resumeProgressTimer();
    }
}

// Invariant: data[0, held) are bytes read and not yet taken by the
// destination, always at the start of the buffer; each read fills behind
// them. A destination that takes nothing from a full buffer will take
// nothing more: its bytes are counted as left over and dropped, so the
// source is still read to its end and checked.
bool copyStreams(const char* title, bool measureSource, bool* errors)
{
    UserInterface* ui = currentUserInterface;
    Flux* source = sourceStream;
    Flux* destination = destinationStream;

    bool swapSearch = sourceLeavesOutSwap(source);
    if (swapSearch)
        ui->openInformation(messageText(msgUiTitleInformation), messageText(msgPumpSearchingSwap),
                            false, nullptr);
    source->startRead();
    if (swapSearch)
        ui->closeInformation();
    if (destination != nullptr)
        destination->startWrite();

    uint64_t wanted = largest(2 * (uint64_t)maxTransferBytes(), source->getMemoryNeeded());
    if (destination != nullptr)
        wanted = largest(wanted, destination->getMemoryNeeded());
    size_t size = roundTransferSize((size_t)wanted, 8);
    AlignedBuffer buffer;
    uint8_t* data = static_cast<uint8_t*>(buffer.allocate(size, ioBufferAlignment()));

    ui->openProgress(title, source, destination, measureSource);
    size_t held = 0;
    uint64_t leftOver = 0;
    for (;;) {
        uint64_t got = source->read(data + held, size - held);
        held += (size_t)got;
        progressTick();
        if (held > 0) {
            if (destination == nullptr) {
                held = 0;
            } else {
                size_t taken = (size_t)destination->write(data, held);
                if (taken == 0 && held == size) {
                    leftOver += held;
                    held = 0;
                } else if (taken > 0) {
                    memmove(data, data + taken, held - taken);
                    held -= taken;
                }
            }
        }
        progressTick();
        if (got == 0)
            break;
    }
    buffer.release();

    bool success = true;
    leftOver += held;
    if (leftOver > 0) {
        char* text = formatAllocated(messageText(msgPumpBytesRemaining), (unsigned long long)leftOver);
        showError(text);
        free(text);
        success = false;
    }

    // Both ends always run, so that each stream closes its files and says
    // what went wrong, whatever the other did.
    char* sourceEnd = source->endRead();
    char* destinationEnd = destination != nullptr ? destination->endWrite() : nullptr;
    // Only a destination that took every byte and ended well holds its
    // element: a raw file this run made for anything less goes again.
    if (destination != nullptr && leftOver == 0 && sourceEnd == nullptr && destinationEnd == nullptr)
        keepCreatedRawFiles();
    ui->updateProgress();
    ui->setBeepSpacing(ui->getBeepOption());
    ui->beep();
    if (!reportEndText(sourceEnd))
        success = false;
    if (!reportEndText(destinationEnd))
        success = false;
    if (errors != nullptr)
        *errors = !success;
    if (warningShown)
        success = false;

    int waitMode = ui->getQuitMode();
    ui->closeProgress(waitMode == 1 || (waitMode == 2 && !success));
    return success;
}
