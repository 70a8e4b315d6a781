// SearchDialogs.cpp -- the dialogs of the file view that ask what to search
// for and where to go.
#include "explore/files/FileView.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileViewMessages.h"
#include "explore/files/FileViewWindows.h"
#include "foundation/Allocation.h"
#include "foundation/NumberText.h"
#include "foundation/UserMessages.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/CaseACocher.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/StandardButtons.h"
#include "tui/widgets/Texte.h"

namespace {

// One shared zone is passed to every widget of the dialog.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
// Room for a search of a few words without scrolling.
const uint32_t kEntryWidth = 50;

// The dialog of both searches: a text, the entry line and the two choices,
// shown in the full-screen interface until it is closed.
class SearchDialog
{
public:
    // Builds the text, the entry line and the two check boxes into a four-object dialog and shows
    // it at once. Enter is bound to OK and Escape to Cancel. The destructor takes the window off
    // the screen and deletes it.
    SearchDialog(const char* title, const char* text, const char* initialLine, bool ignoreCase, bool fromStart)
    {
        line = new Ligne(kCommandOk, true, kNotPlaced, nullptr);
        line->setMinWidth(kEntryWidth);
        line->setPreferredWidth(kEntryWidth);
        line->setText(initialLine);
        ignoreBox = new CaseACocher(messageText(msgViewIgnoreCase), ignoreCase, nullptr, kNotPlaced, nullptr);
        startBox = new CaseACocher(messageText(msgViewFromStart), fromStart, nullptr, kNotPlaced, nullptr);
        ObjetEcran* objects[] = { new Texte(text, kNotPlaced, nullptr), line, ignoreBox, startBox };
        dialog = new Dialogue(title, 4, objects, kMaskOk | kMaskCancel, 0, nullptr, 0, nullptr,
                              currentUserInterface->getScreenArea());
        dialog->setKeyCommand(kCommandOk, kKeyEnter);
        dialog->setKeyCommand(kCommandCancel, kKeyEscape);
        showViewWindow(dialog);
    }
    ~SearchDialog()
    {
        removeViewWindow(dialog);
    }
    SearchDialog(const SearchDialog&) = delete;
    SearchDialog& operator=(const SearchDialog&) = delete;

    // The window stays shown until destruction, so run can be called again after a rejected entry.
    int32_t run() { return dialog->runModal(); }
    const char* getLine() const { return line->getText(); }
    bool ignoresCase() const { return ignoreBox->isChecked(); }
    bool startsAtBeginning() const { return startBox->isChecked(); }

private:
    Dialogue* dialog;
    Ligne* line;
    CaseACocher* ignoreBox;
    CaseACocher* startBox;
};

}  // namespace

// On Cancel or an empty line it returns false and leaves all three outputs untouched. Otherwise
// the old text is freed and replaced with a copy.
bool askSearchText(char** text, bool* ignoreCase, bool* fromStart)
{
    SearchDialog dialog(messageText(msgViewSearchTitle), messageText(msgViewSearchText), *text, *ignoreCase,
                        *fromStart);
    if (dialog.run() != kCommandOk || dialog.getLine()[0] == 0)
        return false;
    free(*text);
    *text = duplicateString(dialog.getLine());
    *ignoreCase = dialog.ignoresCase();
    *fromStart = dialog.startsAtBeginning();
    return true;
}

bool askSearchBytes(uint8_t** bytes, size_t* length, bool* ignoreCase, bool* fromStart)
{
    // The current bytes prefill the line as hex text, which is freed once the dialog is built.
    char* lastBytes = hexBytesText(*bytes, *length);
    SearchDialog dialog(messageText(msgViewBytesTitle), messageText(msgViewBytesText), lastBytes, *ignoreCase,
                        *fromStart);
    free(lastBytes);
    // The dialog is run again until the user cancels or enters hex that parses. Other commands, an
    // empty line and bad hex each rerun it, the last after an error message.
    for (;;) {
        int32_t command = dialog.run();
        if (command == kCommandCancel)
            return false;
        if (command != kCommandOk || dialog.getLine()[0] == 0)
            continue;
        const char* line = dialog.getLine();
        // Leading spaces are skipped before parsing.
        while (*line == ' ')
            ++line;
        size_t count = 0;
        uint8_t* parsed = parseHexBytes(line, &count);
        if (parsed == nullptr) {
            showError(messageText(msgViewBadHex));
            continue;
        }
        // The old buffer is freed only once the new one parsed.
        free(*bytes);
        *bytes = parsed;
        *length = count;
        *ignoreCase = dialog.ignoresCase();
        *fromStart = dialog.startsAtBeginning();
        return true;
    }
}

// Asks for a number from 0 to maximum. On a cancel it returns false and leaves *offset unchanged.
bool askByteOffset(const uint64_t* defaultOffset, uint64_t maximum, uint64_t* offset)
{
    UserInterface* ui = currentUserInterface;
    ui->openNumberInput(messageText(msgViewOffsetTitle), messageText(msgViewOffsetText), 0, maximum,
                        defaultOffset, nullptr, nullptr, nullptr);
    bool cancelled = false;
    uint64_t value = ui->getNumberInput(&cancelled);
    ui->closeNumberInput();
    if (cancelled)
        return false;
    *offset = value;
    return true;
}
