// PartitionMount.cpp -- the mount of a partition offered by file dialogs.
#include "program/elements/ElementChoice.h"

#include <cstdlib>

#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"

int64_t choosePartitionToMount()
{
    bool cancelled = false;
    // Only mountable kinds are offered, and no full-volume driver is asked for. A null driver
    // means nothing was chosen or started, and chooseAndMountElement has already shown why.
    IO_Driver* driver = chooseAndMountElement(nullptr, kMountableKinds, false,
                                              messageText(msgChoiceMountTitle), &cancelled,
                                              nullptr, nullptr);
    if (driver == nullptr)
        return -1;
    // A driver that is already in the mount table is not mounted a second time. The user is told
    // its path, and the caller's use of the driver is released before returning -1.
    uint32_t present = IO_Wrapper::getMountValue(driver);
    if (present != IO_Wrapper::kNotMounted) {
        char* path = IO_Wrapper::makeMountPath(present);
        char* text = formatAllocated(messageText(msgChoiceAlreadyMounted), path);
        showInformation(messageText(msgUiTitleInformation), text);
        free(text);
        free(path);
        driver->release();
        return -1;
    }
    // mount returns the new mount number, or kNotMounted on failure. On failure the error text is
    // formatted at the message width, and the driver's use is released as well.
    uint32_t number = IO_Wrapper::mount(driver, false);
    if (number == IO_Wrapper::kNotMounted) {
        char* text = IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount), nullptr, true,
                                                    messageWidth());
        showError(text);
        free(text);
        driver->release();
        return -1;
    }
    // The mount table holds its own use from now on.
    driver->release();
    return number;
}

// File-dialog callback: mounts a chosen partition, then shows its path, its choice line and
// whether its driver can rewrite, modify and create files. A negative number shows nothing.
void mountPartitionCallback()
{
    int64_t number = choosePartitionToMount();
    if (number < 0)
        return;
    // The driver is looked up again in the mount table, since choosePartitionToMount released its
    // own use. A null result shows all three capabilities as absent.
    IO_Driver* driver = IO_Wrapper::getMountedDriver((uint32_t)number);
    char* path = IO_Wrapper::makeMountPath((uint32_t)number);
    char* line = driveChoiceLine(path);
    unsigned capabilities = driver != nullptr ? driver->getCapabilities() : 0;
    currentUserInterface->showMountResult(path, line, (capabilities & kCapRewrite) != 0,
                                          (capabilities & kCapModify) != 0,
                                          (capabilities & kCapCreate) != 0);
    free(line);
    free(path);
}
