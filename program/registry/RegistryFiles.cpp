// RegistryFiles.cpp -- hive files opened for update, and closed with their
// driver flushed.
#include "program/registry/RegistryFiles.h"

#include <cstdlib>

#include "filesystems/driver/Driver.h"
#include "foundation/FatalStop.h"
#include "foundation/RunStops.h"
#include "foundation/UserMessages.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "program/base/FileAccess.h"
#include "program/elements/ElementChoice.h"
#include "program/options/OptionsFull.h"
#include "program/registry/HiveFile.h"

namespace {

// Passed as the open mode of every hive file; openRegistryFile opens in no other mode.
const unsigned kUpdateInPlace = 1;

// Shows failure with the driver's error, then ends the run with status 1.
[[noreturn]] void failEnd(IO_Driver* driver, ProgramMessage failure, bool flush)
{
    // The driver builds the whole text around its current error; the result is owned here and
    // freed as soon as it is shown.
    char* text = driver->formatError(messageText(failure));
    showError(text);
    free(text);
    // A close failure still flushes what the driver holds; a flush failure does not try the flush
    // again.
    if (flush)
        driver->flush();
    driver->release();
    fatalError(nullptr, 0, 1);
}

}  // namespace

IO_Driver* chooseRegistryElement(int target, int mask, const char* title, const char* help,
                                 bool* byOptions)
{
    // The support target is switched only around the choice and set back to kTargetPlain before
    // the result is checked, so a failed choice also leaves the options on the plain target.
    OptionsFull* options = dynamic_cast<OptionsFull*>(currentOptions);
    if (options != nullptr)
        options->selectSupportTarget(target);
    IO_Driver* driver = chooseAndMountElement(nullptr, mask, false, title, nullptr, byOptions, help);
    if (options != nullptr)
        options->selectSupportTarget(kTargetPlain);
    if (driver == nullptr)
        stopWithStatus(1);
    // An element whose support is busy is given back before the run stops with the mount error.
    if (IO_Wrapper::isSupportBusy(Driver::supportOf(driver), false)) {
        driver->release();
        stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount), nullptr,
                                                       true, messageWidth()),
                        0);
    }
    return driver;
}

char* notRegistryFileMessage(const char* path)
{
    return formatErrorMessage(messageText(msgRegistryFileError), messageText(msgRegistryNotHive),
                              path, true, messageWidth());
}

HiveFile* openRegistryFile(IO_Driver* driver, const char* path, IO_File** file, char** message)
{
    *message = nullptr;
    // Clearing first keeps an earlier error from being reported as the reason for this open.
    driver->clearError();
    *file = driver->openFile(path, kUpdateInPlace, nullptr, nullptr);
    if (*file == nullptr) {
        // A driver that failed without saying why still gets a reason.
        if (driver->errorCode == 0)
            driver->errorCode = -1;
        *message = driver->formatErrorMessage(messageText(msgRegistryFileError), path, true,
                                              messageWidth());
        return nullptr;
    }
    // The hive constructor has to clear error to accept the file; on refusal both the hive and the
    // file are given up, so the caller is left owning neither.
    bool error = true;
    HiveFile* hive = new HiveFile(*file, &error);
    if (error) {
        delete hive;
        driver->closeFile(file);
        *message = notRegistryFileMessage(path);
        return nullptr;
    }
    return hive;
}

void closeRegistryFile(IO_Driver* driver, IO_File** file, ProgramMessage failure)
{
    // The file is closed before the driver is flushed, so the flush covers whatever the close
    // wrote; release is reached only when both succeed, and failEnd releases otherwise.
    driver->clearError();
    if (!driver->closeFile(file))
        failEnd(driver, failure, true);
    if (!driver->flush())
        failEnd(driver, failure, false);
    driver->release();
}
