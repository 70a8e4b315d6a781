// UserMessages.cpp -- error, information and warning shortcuts.
#include "foundation/UserMessages.h"

#include "foundation/Console.h"
#include "foundation/FatalStop.h"
#include "foundation/FoundationMessages.h"
#include "foundation/LogFile.h"
#include "foundation/UserInterface.h"

bool warningShown;

void showErrorMessage(const char* text, bool beep)
{
    if (text == nullptr || text[0] == '\0')
        fatalError(messageText(msgUiEmptyErrorMessage), kFatalCallTree, 1);
    UserInterface* ui = currentUserInterface;
    if (ui == nullptr)
        fatalError(text, kFatalCallTree, 1);
    if (ui->getBeepOption()) {
        // Every error beeps; the spacing stays set so that a burst of errors
        // rings once a second rather than in one long tone.
        ui->setBeepSpacing(true);
        ui->beep();
        ui->setBeepSpacing(true);
    } else if (beep) {
        ui->beep();
    }
    ui->showErrorDialog(text);
    logText(text);
}

void showError(const char* text)
{
    showErrorMessage(text, false);
}

void showInformation(const char* title, const char* text)
{
    UserInterface* ui = currentUserInterface;
    if (ui == nullptr) {
        // Before the interface exists (or once it is closed) the console is
        // the only place left to say it.
        if (text != nullptr)
            printConsole("%s\n", text);
        return;
    }
    ui->showInformationDialog(title, text, true, nullptr);
}

void showProgressWarning(const char* text)
{
    warningShown = true;
    if (currentUserInterface != nullptr)
        currentUserInterface->addProgressLine(text);
    logText(text);
}
