// DriverInformation.cpp -- the driver-information action.
#include "program/actions/DriverInformation.h"

#include <cstdlib>

#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/UserInterface.h"
#include "imaging/supports/ResidentDriver.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ResidentDriverState.h"

// Builds one text from the driver's letter, sector size and file list. It then shows that text in
// a plain information box, or in a driver-information window that can ask to stop the simulation.
void showDriverInformation()
{
    StringArray files = residentDriverFiles();
    // An empty list gives the no-element message, otherwise the message formatted with the file
    // count. list is owned and is freed once it has been copied into text.
    char* list = files.getSize() == 0
                     ? formatAllocated("%s", messageText(msgDriverNoElement))
                     : formatAllocated(messageText(msgDriverFiles), formatWord(files.getSize()));
    char* text = formatAllocated(messageText(msgDriverSimulates), residentDriverLetter(),
                                 (unsigned)residentDriverSectorSize(), list);
    free(list);
    UserInterface* ui = currentUserInterface;
    // The window that can stop the simulation opens only when files exist. Its stop request is
    // read before the window closes.
    if (files.getSize() == 0) {
        ui->showInformationDialog(messageText(msgDriverInformationTitle), text, true, nullptr);
    } else {
        ui->openDriverInformation(text, files);
        if (ui->getStopSimulating())
            stopResidentDriverSimulation();
        ui->closeDriverInformation();
    }
    free(text);
}
