// BootRepairElement.cpp -- the element of a repair through its driver.
#include "program/boot/BootRepairElement.h"

#include "filesystems/driver/Driver.h"
#include "foundation/RunStops.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IoMessages.h"
#include "imaging/streams/StreamMessages.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ElementChoice.h"

Driver* chooseRepairElement(const char* title, const char* help, bool fullSupport,
                            bool fatOrNtfs, bool* byOptions)
{
    // kAllKinds lets any element be chosen; the Driver cast below decides whether it can be
    // repaired.
    IO_Driver* chosen =
        chooseAndMountElement(nullptr, kAllKinds, fullSupport, title, nullptr, byOptions, help);
    Driver* driver = dynamic_cast<Driver*>(chosen);
    // A mount that is not a Driver is released first, then ends the run with status 1, as no
    // choice at all does.
    if (driver == nullptr) {
        if (chosen != nullptr)
            chosen->release();
        stopWithStatus(1);
    }
    // Every driver kind numbered from kDriverFat12 to kDriverNtfs passes this check.
    if (fatOrNtfs && (driver->kind < kDriverFat12 || driver->kind > kDriverNtfs)) {
        driver->release();
        stopWithMessage(messageText(msgChoiceCannotTreat), 0);
    }
    // Checked after the driver is made, so the driver is released before the stop.
    if (IO_Wrapper::isSupportBusy(driver->support, false)) {
        driver->release();
        stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount), nullptr,
                                                       true, messageWidth()),
                        0);
    }
    return driver;
}

unsigned char* readRepairBootSector(Driver* driver)
{
    unsigned char* sector = driver->readBootSector();
    // A null sector releases the driver and stops, so the caller only ever gets a sector it must
    // free.
    if (sector == nullptr) {
        driver->release();
        stopWithMessage(messageText(msgFluxParametersUnreadable), 0);
    }
    return sector;
}

void flushRepairedDriver(Driver* driver)
{
    // On failure the run ends with the driver's error text in msgDriverUpdateFailed; the driver is
    // not released here.
    if (!driver->flush())
        stopWithMessage(driver->formatError(messageText(msgDriverUpdateFailed)), 0);
}
