// TextUserInterfaceChoices.cpp -- the full-screen choices and inputs: lists,
// tables, directories, numbers, strings, texts and the driver information.
#include "interface/TextUserInterface.h"

#include <cstdlib>
#include <cstring>

#include "explore/windows/DirTree.h"
#include "explore/windows/FenetreRepertoire.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "foundation/RunStops.h"
#include "foundation/TextScan.h"
#include "tui/editor/FullEdit.h"
#include "interface/ChoiceMessages.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/CouleursEcran.h"
#include "tui/widgets/ArraySimpleListe.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/FenetreLigne.h"
#include "tui/widgets/FenetreLigneAvecListe.h"
#include "tui/widgets/FenetreListe.h"
#include "tui/editor/FenetreTexte.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/ScrollTexte.h"
#include "tui/widgets/Texte.h"

namespace {

// Zone given to every object built inside a dialog here; the dialogs themselves receive
// getScreenArea().
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// Adds the help button to a mask only when there is help text, so the button and bindHelpKey's F1
// appear together.
uint32_t helpBit(const char* helpText)
{
    return helpText != nullptr ? (uint32_t)kMaskHelp : 0u;
}

// F1 asks for help only in dialogs that have some to show.
void bindHelpKey(Fenetre* window, const char* helpText)
{
    if (helpText != nullptr)
        window->setKeyCommand(kCommandHelp, kKeyF0 + 1);
}

// Runs a dialog whose Cancel and Back the caller may want to hear of.
// Returns true once a choice is made; false after Cancel or Back, with the
// matching out-flag set. Without a cancelled flag Cancel ends the run;
// without a back flag Back is not heard at all.
bool runChoice(UserInterface* ui, Fenetre* window, bool* cancelled, bool* back)
{
    // Flags are cleared first, so after a choice is made the caller reads false in both.
    if (cancelled != nullptr)
        *cancelled = false;
    if (back != nullptr)
        *back = false;
    for (;;) {
        int32_t command = window->runModal();
        if (command == kCommandCancel) {
            if (cancelled == nullptr)
                stopWithStatus(2);
            *cancelled = true;
            return false;
        }
        if (command == kCommandBack) {
            if (back == nullptr)
                continue;
            *back = true;
            return false;
        }
        if (command == kCommandHelp) {
            // The context shown is the one pushed at open; the dialog then runs again with its
            // state kept.
            ui->showHelp(ui->currentHelpContext());
            continue;
        }
        // Any other command, Ok included, counts as a made choice.
        return true;
    }
}

// Runs a dialog until Ok (true) or Cancel (false); help is shown on the
// way and other commands run it again. With stopWhenCancelled, Cancel ends
// the run instead.
bool runUntilOk(UserInterface* ui, Fenetre* window, bool stopWhenCancelled)
{
    // Commands other than Ok, Cancel and Help, such as Back, simply run the dialog again.
    for (;;) {
        int32_t command = window->runModal();
        if (command == kCommandOk)
            return true;
        if (command == kCommandCancel) {
            if (stopWhenCancelled)
                stopWithStatus(2);
            return false;
        }
        if (command == kCommandHelp)
            ui->showHelp(ui->currentHelpContext());
    }
}

}  // namespace

// The help context pushed here is popped by closeListChoice, so every open needs its close.
void TextUserInterface::openListChoice(const char* title, const char* text, const StringArray& lines,
                                       bool cancelAllowed, bool backAllowed, const char* helpText)
{
    pushHelpContext(helpText);
    // For example, cancelAllowed true, backAllowed false and a null helpText give kMaskOk |
    // kMaskCancel.
    uint32_t mask = kMaskOk | (cancelAllowed ? (uint32_t)kMaskCancel : 0u) |
                    (backAllowed ? (uint32_t)kMaskBack : 0u) | helpBit(helpText);
    listWindow = new FenetreListe(kCommandOk, title, text, lines, mask, 0, nullptr, nullptr, getScreenArea());
    // Escape is tied to Cancel only when a Cancel button is offered.
    if (cancelAllowed)
        listWindow->setKeyCommand(kCommandCancel, kKeyEscape);
    bindHelpKey(listWindow, helpText);
    showWindow(listWindow);
}

long TextUserInterface::getListChoice(bool* cancelled, bool* back)
{
    // -1 stands for Cancel or Back; the flags tell which.
    if (!runChoice(this, listWindow, cancelled, back))
        return -1;
    return listWindow->getSelectedIndex();
}

void TextUserInterface::closeListChoice()
{
    // removeWindow deletes the window, so the stale pointer is cleared.
    removeWindow(listWindow);
    listWindow = nullptr;
    popHelpContext();
}

void TextUserInterface::openDescribedChoice(const char* title, const char* text,
                                            const BasicArray<unsigned int, unsigned int const>& columnWidths,
                                            const StringArray& columnTitles,
                                            const BasicArray<StringArray*, StringArray* const>& rows,
                                            bool backAllowed, const char* helpText)
{
    pushHelpContext(helpText);
    // The table reads one width and one text per column: a short width list
    // or row is completed here rather than read past its end.
    size_t columnCount = columnTitles.getSize();
    BasicArray<unsigned int, unsigned int const> widths;
    for (size_t c = 0; c < columnCount; ++c) {
        const char* columnTitle = columnTitles[c];
        // A missing width falls back to the title's length. For example, titles {"Name","Size"}
        // with widths {20} give {20,4}; a null title gives width 1.
        unsigned int titleWidth = columnTitle != nullptr ? (unsigned int)strlen(columnTitle) : 1u;
        widths.add(c < columnWidths.getSize() ? columnWidths[c] : titleWidth);
    }
    describedTable =
        new ArraySimpleListe(kCommandOk, columnCount, widths.getItems(), &columnTitles, kNotPlaced, nullptr);
    BasicArray<const char*, const char* const> cells;
    for (size_t r = 0; r < rows.getSize(); ++r) {
        const StringArray* row = rows[r];
        cells.removeAll();
        for (size_t c = 0; c < columnCount; ++c) {
            // A short row is padded with empty cells and a null row is all empty: a one-item row
            // in a two-column table becomes {"x",""}.
            const char* cell = row != nullptr && c < row->getSize() ? (*row)[c] : nullptr;
            cells.add(cell != nullptr ? cell : "");
        }
        // Row r goes in at position r, keeping the caller's order.
        describedTable->insertRow(r, cells.getItems());
    }

    // At most two objects: the optional text above the table.
    ObjetEcran* objects[2];
    size_t objectCount = 0;
    if (text != nullptr)
        objects[objectCount++] = new Texte(text, kNotPlaced, nullptr);
    objects[objectCount++] = describedTable;
    // Cancel is always offered here, unlike the list choice.
    uint32_t mask = kMaskOk | kMaskCancel | (backAllowed ? (uint32_t)kMaskBack : 0u) | helpBit(helpText);
    describedWindow = new Dialogue(title, objectCount, objects, mask, 0, nullptr, 0, nullptr, getScreenArea());
    describedWindow->setKeyCommand(kCommandCancel, kKeyEscape);
    bindHelpKey(describedWindow, helpText);
    showWindow(describedWindow);
}

long TextUserInterface::getDescribedChoice(bool* cancelled, bool* back)
{
    if (!runChoice(this, describedWindow, cancelled, back))
        return -1;
    // An empty table has no row to give.
    if (describedTable->getRowCount() == 0)
        return -1;
    // The index of the highlighted row.
    return describedTable->getCurrentIndex();
}

void TextUserInterface::closeDescribedChoice()
{
    removeWindow(describedWindow);
    describedWindow = nullptr;
    // The table was deleted along with its dialog.
    describedTable = nullptr;
    popHelpContext();
}

// The window is shown even when it reports a failure, so the caller must still call
// closeDirectoryChoice after a false return.
bool TextUserInterface::openDirectoryChoice(const char* title, const char* text, IO_Driver* driver,
                                            const char* initialPath, const char* helpText)
{
    bool failed = false;
    // The last flags tell the window whether to offer help, matching the F1 binding below.
    directoryWindow = new FenetreRepertoire(&failed, driver, initialPath, false, false, title, text,
                                            helpText != nullptr, nullptr, getScreenArea());
    directoryWindow->setKeyCommand(kCommandCancel, kKeyEscape);
    pushHelpContext(helpText);
    bindHelpKey(directoryWindow, helpText);
    showWindow(directoryWindow);
    return !failed;
}

char* TextUserInterface::getDirectoryChoice(bool stopWhenCancelled)
{
    // Without a driver the tree is empty until a root is chosen: Ok then
    // has no directory to give, and the user stays in the dialog.
    for (;;) {
        if (!runUntilOk(this, directoryWindow, stopWhenCancelled))
            return nullptr;
        // A null path leaves the loop running, so the user stays in the dialog.
        char* path = directoryWindow->getTree()->getCurrentPath();
        if (path != nullptr)
            return path;
    }
}

void TextUserInterface::closeDirectoryChoice()
{
    removeWindow(directoryWindow);
    directoryWindow = nullptr;
    popHelpContext();
}

void TextUserInterface::openNumberInput(const char* title, const char* text, uint64_t minimum, uint64_t maximum,
                                        const uint64_t* defaultValue, const StringArray* exampleLines,
                                        const StringArray* exampleValues, const char* helpText)
{
    pushHelpContext(helpText);
    numberMinimum = minimum;
    numberMaximum = maximum;
    if (text == nullptr)
        text = "";
    // The prompt is the text, a line break only when the text is non-empty, then the range message
    // filled with the minimum and maximum as formatWord gives them.
    char* prompt = formatAllocated(messageText(msgChoiceValueRange), text, text[0] != '\0' ? "\n" : "",
                                   formatWord(minimum), formatWord(maximum));
    uint32_t mask = kMaskOk | kMaskCancel | helpBit(helpText);
    // Example lines select the line-with-list window; when example values are missing, an empty
    // array stands in.
    if (exampleLines != nullptr) {
        StringArray noValues;
        lineWindow = new FenetreLigneAvecListe(title, prompt, true, *exampleLines,
                                               exampleValues != nullptr ? *exampleValues : noValues, mask, 0,
                                               nullptr, nullptr, getScreenArea());
    } else {
        lineWindow = new FenetreLigne(title, prompt, true, mask, 0, nullptr, nullptr, getScreenArea(), 0);
    }
    // The prompt is freed once the window has been built from it.
    free(prompt);
    if (defaultValue != nullptr) {
        // The default is written in decimal, so 512 shows as "512".
        char* value = formatAllocated("%llu", (unsigned long long)*defaultValue);
        lineWindow->getLine()->setText(value);
        free(value);
    }
    lineWindow->setKeyCommand(kCommandOk, kKeyEnter);
    lineWindow->setKeyCommand(kCommandCancel, kKeyEscape);
    bindHelpKey(lineWindow, helpText);
    showWindow(lineWindow);
}

uint64_t TextUserInterface::getNumberInput(bool* cancelled)
{
    if (cancelled != nullptr)
        *cancelled = false;
    Ligne* line = lineWindow->getLine();
    // An empty entry is prefilled with the maximum: range 1 to 100 with no default shows "100".
    if (line->getText()[0] == '\0') {
        char* value = formatAllocated("%llu", (unsigned long long)numberMaximum);
        line->setText(value);
        free(value);
    }
    for (;;) {
        // A caller that gives no flag cannot hear of a cancel: as for every
        // input, the run ends then.
        if (!runUntilOk(this, lineWindow, cancelled == nullptr)) {
            *cancelled = true;
            return 0;
        }
        bool error = false;
        // Leading blanks are skipped. With range 1 to 100, "250" fails the bounds, the error is
        // shown, and the loop runs the dialog again with the entry kept.
        uint64_t value = parseUnsigned(skipBlanks(line->getText()), &error);
        if (!error && value >= numberMinimum && value <= numberMaximum)
            return value;
        char* range = formatAllocated(messageText(msgChoiceNumberNotCorrect), formatWord(numberMinimum),
                                      formatWord(numberMaximum));
        // Adds a closing period to the range message.
        char* refusal = formatAllocated("%s.", range);
        showErrorDialog(refusal);
        free(refusal);
        free(range);
    }
}

void TextUserInterface::closeNumberInput()
{
    removeWindow(lineWindow);
    lineWindow = nullptr;
    popHelpContext();
}

void TextUserInterface::openStringInput(const char* title, const char* text, const char* helpText)
{
    pushHelpContext(helpText);
    lineWindow = new FenetreLigne(title, text, false, kMaskOk | kMaskCancel | helpBit(helpText), 0, nullptr,
                                  nullptr, getScreenArea(), 0);
    lineWindow->setKeyCommand(kCommandOk, kKeyEnter);
    lineWindow->setKeyCommand(kCommandCancel, kKeyEscape);
    bindHelpKey(lineWindow, helpText);
    showWindow(lineWindow);
}

// The result is the entry's own text: it stays as it is until the dialog
// runs again or is closed.
const char* TextUserInterface::getStringInput(bool stopWhenCancelled)
{
    for (;;) {
        if (!runUntilOk(this, lineWindow, stopWhenCancelled))
            return nullptr;
        const char* text = lineWindow->getLine()->getText();
        // An empty entry is refused with an error and the dialog runs again.
        if (text[0] != '\0')
            return text;
        showErrorDialog(messageText(msgChoiceStringEmpty));
    }
}

void TextUserInterface::closeStringInput()
{
    removeWindow(lineWindow);
    lineWindow = nullptr;
    popHelpContext();
}

void TextUserInterface::openTextInput(const char* title, const char* text, const char* question,
                                      bool fullScreenFlag, const char* helpText)
{
    pushHelpContext(helpText);
    textWindow = new FenetreTexte(title, text, nullptr, question, fullScreenFlag,
                                  kMaskOk | kMaskCancel | helpBit(helpText), 0, nullptr, nullptr, getScreenArea());
    textWindow->setKeyCommand(kCommandOk, kKeyEnter);
    textWindow->setKeyCommand(kCommandCancel, kKeyEscape);
    bindHelpKey(textWindow, helpText);
    showWindow(textWindow);
}

char* TextUserInterface::getTextInput(bool stopWhenCancelled, bool* answer)
{
    // On Cancel, answer is left untouched.
    if (!runUntilOk(this, textWindow, stopWhenCancelled))
        return nullptr;
    char* text = textWindow->getEditor()->getText();
    // A null text is replaced by an empty copy, so null only ever means Cancel.
    if (text == nullptr)
        text = duplicateString("");
    if (answer != nullptr)
        *answer = textWindow->isChecked();
    return text;
}

void TextUserInterface::closeTextInput()
{
    removeWindow(textWindow);
    textWindow = nullptr;
    popHelpContext();
}

// The paging argument serves the line mode only: the dialog scrolls.
bool TextUserInterface::showText(const char* title, const char* text, bool paged, bool escapeAllowed)
{
    // The text scrolls inside the dialog. It is built, run once and removed within this call, with
    // no help context.
    ObjetEcran* objects[] = { new ScrollTexte(text, true, kNotPlaced, nullptr) };
    uint32_t mask = kMaskOk | (escapeAllowed ? (uint32_t)kMaskCancel : 0u);
    Dialogue* dialog = new Dialogue(title, 1, objects, mask, 0, nullptr, 0, nullptr, getScreenArea());
    dialog->setKeyCommand(kCommandOk, kKeyEnter);
    if (escapeAllowed)
        dialog->setKeyCommand(kCommandCancel, kKeyEscape);
    showWindow(dialog);
    int32_t command = dialog->runModal();
    removeWindow(dialog);
    // Only a Cancel gives true, and Cancel can occur only when escapeAllowed.
    return command == kCommandCancel;
}

void TextUserInterface::openDriverInformation(const char* text, const StringArray& files)
{
    Bouton* stopButton[1];
    size_t buttonCount = 0;
    // The stop button is offered only when there are files to list.
    if (files.getSize() != 0)
        stopButton[buttonCount++] = makeStandardButton(kButtonStopSimulating, kCommandCancel);
    listWindow = new FenetreListe(kCommandOk, messageText(msgChoiceDriverInformation), text, files, kMaskOk,
                                  buttonCount, stopButton, nullptr, getScreenArea());
    // Escape is tied to Ok, so Escape closes the dialog without asking to stop.
    listWindow->setKeyCommand(kCommandOk, kKeyEscape);
    showWindow(listWindow);
}

bool TextUserInterface::getStopSimulating()
{
    // Each call runs the dialog once; only the stop button's Cancel gives true.
    return listWindow->runModal() == kCommandCancel;
}

void TextUserInterface::closeDriverInformation()
{
    // No help context is popped, since the open pushed none.
    removeWindow(listWindow);
    listWindow = nullptr;
}

int TextUserInterface::askYesNoAll(const char* text)
{
    ObjetEcran* objects[] = { new Texte(text, kNotPlaced, nullptr) };
    // Every answer button is offered along with Cancel; Escape is tied to Cancel below.
    Dialogue* dialog = new Dialogue(messageText(msgChoiceConfirmation), 1, objects,
                                    kMaskYes | kMaskNo | kMaskAll | kMaskNone | kMaskCancel, 0, nullptr, kMaskNo,
                                    new CouleursEcran(), getScreenArea());
    dialog->setKeyCommand(kCommandCancel, kKeyEscape);
    showWindow(dialog);
    int32_t command = dialog->runModal();
    removeWindow(dialog);
    switch (command) {
    case kCommandYes:
        return 0;
    case kCommandNo:
        return 1;
    case kCommandAll:
        return 2;
    case kCommandNone:
        return 3;
    default:
        // Cancel and any other ending give 4.
        return 4;
    }
}
