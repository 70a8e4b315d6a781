// MessageBoxes.cpp -- the modal question and error boxes.
#include "tui/widgets/MessageBoxes.h"

#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/DialogMessages.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/ScrollTexte.h"
#include "tui/widgets/Texte.h"

namespace {

// Texts built with this zone are laid out by the box they are placed in.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// The terminal cursor hidden while a box is up; its place and shape come
// back when the box goes.
class HiddenCursor
{
public:
    // Records the cursor's place and shape and hides it; the destructor restores both. As a local
    // it spans the whole modal run, help windows included.
    HiddenCursor()
    {
        getCursorPosition(&column, &line);
        shape = getCursorShape();
        setCursorShape(kCursorHidden);
    }
    ~HiddenCursor()
    {
        moveCursor(column, line);
        setCursorShape(shape);
    }

private:
    int column;
    int line;
    int shape;
};

// A box of one text, centred in the whole screen.
Dialogue* makeBox(const char* title, ObjetEcran* text, uint32_t buttonMask, uint32_t defaultButton,
                  CouleursEcran* colours)
{
    ObjetEcran* objects[] = { text };
    // The box is placed in the whole screen zone with the one text object and the default button
    // given.
    return new Dialogue(title, 1, objects, buttonMask, 0, nullptr, defaultButton, colours, getScreenZone());
}

void focusAndDraw(Dialogue* box)
{
    // Focus is taken before the first draw so the box first appears with its focused control.
    box->takeFocus(kFocusLastFocused);
    box->draw();
}

void showHelpWindow(const char* helpText)
{
    Dialogue* help = makeBox(messageText(msgDialogHelpTitle), new ScrollTexte(helpText, true, kNotPlaced, nullptr),
                             kMaskOk, 0, new CouleursEcran());
    // In the help box, Enter gives Ok, closing it like the button.
    help->setKeyCommand(kCommandOk, kKeyEnter);
    focusAndDraw(help);
    help->runModal();
    delete help;
}

}  // namespace

bool askYesNo(const char* title, const char* text, bool warningColours, const char* helpText,
              bool defaultYes)
{
    CouleursEcran* colours = new CouleursEcran();
    // Only these five colour roles are overridden; the rest keep the defaults of a fresh
    // CouleursEcran.
    if (warningColours) {
        // Bright white on red, the title on magenta.
        colours->set(kColourWindowText, (uint32_t)(kColourWhite + kColourBright));
        colours->set(kColourWindowBackground, (uint32_t)kColourRed);
        colours->set(kColourTitleBackground, (uint32_t)kColourMagenta);
        colours->set(kColourStaticText, (uint32_t)kColourWhite);
        colours->set(kColourStaticBackground, (uint32_t)kColourRed);
    }
    uint32_t mask = kMaskYes | kMaskNo;
    if (helpText != nullptr)
        mask |= kMaskHelp;
    Dialogue* question = makeBox(title, new Texte(text, kNotPlaced, nullptr), mask,
                                 defaultYes ? kMaskYes : kMaskNo, colours);
    // Escape gives the No command, so it answers false.
    question->setKeyCommand(kCommandNo, kKeyEscape);
    if (helpText != nullptr)
        question->setKeyCommand(kCommandHelp, kKeyF0 + 1);

    HiddenCursor cursor;
    focusAndDraw(question);
    int32_t command;
    // Help does not end the question: the focus leaves it for the help box and comes back, and the
    // question runs again until another command.
    while ((command = question->runModal()) == kCommandHelp) {
        question->loseFocus();
        showHelpWindow(helpText);
        question->takeFocus(kFocusLastFocused);
    }
    delete question;
    // Every command other than Yes, including No from Escape, returns false.
    return command == kCommandYes;
}

bool askQuestion(const char* title, const char* text, const char* helpText, bool defaultYes)
{
    return askYesNo(title, text, false, helpText, defaultYes);
}

void showErrorBox(const char* text)
{
    // The error box sets no key commands, unlike the question, which maps Escape to No.
    Dialogue* box = makeBox(messageText(msgDialogErrorTitle), new Texte(text, kNotPlaced, nullptr), kMaskOk, 0,
                            new CouleursEcran());
    HiddenCursor cursor;
    focusAndDraw(box);
    box->runModal();
    delete box;
}
