// BadSectorsReset.cpp -- the bad-sector lists of a filesystem cleared.
#include "program/boot/BadSectorsReset.h"

#include "filesystems/driver/Driver.h"
#include "foundation/FoundationMessages.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "program/base/ProgramMessages.h"
#include "program/boot/BootRepairElement.h"
#include "program/boot/BootRepairMessages.h"

void resetBadSectors()
{
    bool byOptions = false;
    // chooseRepairElement ends the run itself when no fitting driver can be had, so driver is not
    // null here.
    Driver* driver =
        chooseRepairElement(messageText(msgBadSectorsChooseTitle), nullptr, true, false, &byOptions);
    UserInterface* ui = currentUserInterface;
    // An element chosen by the options skips the question; a refusal releases the driver before
    // stopping with status 2.
    if (!byOptions
        && !ui->askQuestion(messageText(msgConfirmationTitle), messageText(msgBadSectorsWarning),
                            nullptr, false)) {
        driver->release();
        stopWithStatus(2);
    }
    ui->openInformation(messageText(msgUiTitleInformation), messageText(msgBadSectorsRunning), false,
                        nullptr);
    ui->waitInformation();
    // Cleared first so that the failure message carries only an error of the reset or of the
    // flush.
    driver->clearError();
    bool done = driver->resetBadClusters();
    ui->closeInformation();
    // The flush is tried only after the reset succeeded; either failure ends the run with the
    // driver's message.
    if (done)
        done = driver->flush();
    // The volume may be partly reset: the driver keeps it marked modified.
    if (!done)
        stopWithMessage(driver->formatErrorMessage(messageText(msgBadSectorsFailed), nullptr, true,
                                                   0),
                        0);
    driver->release();
}
