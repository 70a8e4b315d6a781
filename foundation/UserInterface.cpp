// UserInterface.cpp -- what every interface shares: defaults, the dialog
// helpers, beep pacing, the help-context stack and the file-choice levels.
#include "foundation/UserInterface.h"

#include "foundation/FatalStop.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/PacingClock.h"

UserInterface* currentUserInterface;


// lastBeepMilliseconds starts at construction, so a first beep with spacing set waits out the rest
// of the second since the interface was made.
UserInterface::UserInterface(int windowed_)
    : beepSpacing(false),
      lastBeepMilliseconds(pacingClock()->milliseconds()),
      windowed(windowed_),
      mountOffer(true),
      beepOption(false),
      quitMode(1),
      fileChoiceLevel(0),
      fileChoiceDriver{nullptr, nullptr}
{
}

// The arrays release the help-context stack.
UserInterface::~UserInterface() {}

void UserInterface::setRunSettings(bool beepOption_, bool clearMountOffer, int quitMode_)
{
    beepOption = beepOption_;
    // A false clearMountOffer leaves the offer as it was; nothing here turns it back on.
    if (clearMountOffer)
        mountOffer = false;
    quitMode = quitMode_;
}

void UserInterface::showErrorDialog(const char* text)
{
    openErrorMessage(text);
    waitErrorMessage();
    closeErrorMessage();
}

bool UserInterface::askQuestion(const char* title, const char* text, const char* helpText, bool defaultAnswer)
{
    openQuestion(title, text, helpText);
    bool answer = getAnswer(defaultAnswer);
    closeQuestion();
    return answer;
}

void UserInterface::showInformationDialog(const char* title, const char* text, bool wait, const char* helpText)
{
    openInformation(title, text, wait, helpText);
    waitInformation();
    closeInformation();
}

void UserInterface::beep()
{
    PacingClock* clock = pacingClock();
    // Example: last beep at 5200 ms, now 5650 ms with spacing set, so it sleeps 550 ms before
    // ringing.
    uint64_t now = clock->milliseconds();
    // A clock that went back counts as a second gone by: no wait.
    if (beepSpacing && now >= lastBeepMilliseconds && now - lastBeepMilliseconds < 1000)
        clock->sleepMilliseconds(1000 - (now - lastBeepMilliseconds));
    beepSpacing = false;
    // The clock is read again after any sleep, so the next spacing counts from this ring rather
    // than from the request.
    lastBeepMilliseconds = clock->milliseconds();
    ringBell();
}

void UserInterface::pushHelpContext(const char* helpText)
{
    bool hasText = helpText != nullptr;
    // A flag is pushed for every level but a text only when there is one; popHelpContext relies on
    // the flag to know whether to drop a text.
    helpLevels.add(hasText);
    if (hasText)
        helpTexts.add(helpText);
}

void UserInterface::popHelpContext()
{
    size_t count = helpLevels.getSize();
    // Popping an empty stack does nothing.
    if (count == 0)
        return;
    bool hadText = helpLevels[count - 1];
    helpLevels.remove(count - 1);
    if (hadText && helpTexts.getSize() != 0)
        helpTexts.remove(helpTexts.getSize() - 1);
}

const char* UserInterface::currentHelpContext() const
{
    size_t count = helpLevels.getSize();
    // A top level pushed without text hides the texts below it: the result is null, not the text
    // of a lower level.
    if (count == 0 || !helpLevels[count - 1] || helpTexts.getSize() == 0)
        return nullptr;
    return helpTexts[helpTexts.getSize() - 1];
}

int UserInterface::enterFileChoiceLevel(IO_Driver* driver)
{
    // Only two slots exist, so a third nested file choice goes to the fatal stop with the
    // operation-not-permitted message.
    if (fileChoiceLevel >= 2) {
        char text[256];
        formatString(text, sizeof(text), messageText(msgUiErrorWithReason),
                     messageText(msgUiTitleError), messageText(msgOperationNotPermitted));
        fatalError(text, kFatalCallTree, 1);
    }
    // Level 0 fills slot 0 and returns 1; level 1 fills slot 1 and returns 2.
    fileChoiceDriver[fileChoiceLevel] = driver;
    return ++fileChoiceLevel;
}

void UserInterface::leaveFileChoiceLevel()
{
    // Leaving when no level is open does nothing.
    if (fileChoiceLevel == 0)
        return;
    --fileChoiceLevel;
    fileChoiceDriver[fileChoiceLevel] = nullptr;
}

IO_Driver* UserInterface::getFileChoiceDriver() const
{
    // Slot fileChoiceLevel - 1 holds the innermost open choice's driver.
    return fileChoiceLevel == 0 ? nullptr : fileChoiceDriver[fileChoiceLevel - 1];
}
