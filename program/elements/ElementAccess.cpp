// ElementAccess.cpp -- the protection of a chosen element.
#include "program/elements/ElementAccess.h"

#include <cstdlib>

#include "filesystems/driver/Driver.h"
#include "foundation/RunStops.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"

// Only filesystem drivers are tested; any other IO_Driver passes.
void refuseElementWithOpenFiles(IO_Driver* driver, const char* refusal)
{
    Driver* filesystem = dynamic_cast<Driver*>(driver);
    if (filesystem != nullptr && filesystem->hasOpenObjects())
        stopWithMessage(refusal, 0);
}

void deferElementWrites(IO_Driver* driver)
{
    // Writes are deferred only on a filesystem driver; for any other driver this does nothing.
    Driver* filesystem = dynamic_cast<Driver*>(driver);
    if (filesystem != nullptr)
        filesystem->deferWrites = true;
}

void unmountElementDriver(IO_Driver* driver)
{
    // An element that is not mounted is left as it is; a failed unmount stops with its message, or
    // a generic one.
    uint32_t mountNumber = IO_Wrapper::getMountValue(driver);
    if (mountNumber == IO_Wrapper::kNotMounted)
        return;
    char* message = nullptr;
    if (!IO_Wrapper::unmount(driver, &message))
        stopWithMessage(message != nullptr ? message : messageText(msgChoiceCannotTreat), 0);
    free(message);
    // After the unmount, its number is removed from the options' mount numbers.
    OptionsFull* options = optionsAs<OptionsFull>();
    if (options != nullptr)
        options->removeMountNumber((int)mountNumber);
}

void checkElementAccess(Flux_Bloc* stream)
{
    Support_Bloc* support = stream->getSupport();
    // The flags depend on the filesystem type and on whether the stream reads. A lock refuses a
    // system-mounted support, and a write refuses one that is in use or mounted elsewhere; both
    // refusals stop with the same message.
    unsigned flags = streamAccessFlags(stream->getFilesystemType(), stream->isReading());
    bool refused = false;
    if ((flags & SupportBlocManager::kLock) != 0 && IO_Wrapper::isSupportSystemMounted(support))
        refused = true;
    else if ((flags & SupportBlocManager::kWrite) != 0 &&
             (IO_Wrapper::isSupportInUse(support, true) ||
              IO_Wrapper::isSupportMountedElsewhere(support, nullptr)))
        refused = true;
    if (refused)
        stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount), nullptr,
                                                       true, messageWidth()),
                        0);
}
