// ExplorerDialogs.cpp -- the explorer's sort and select-by-name dialogs,
// and the selection of rows by a name pattern.
#include "explore/windows/FenetreExplorer.h"

#include <cstdlib>

#include "explore/script/DirListing.h"
#include "explore/windows/ExplorerMessages.h"
#include "foundation/Allocation.h"
#include "foundation/Wildcard.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/CaseACocher.h"
#include "tui/widgets/Dialogue.h"
#include "tui/widgets/FenetreListe.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/Texte.h"

namespace {

// A zone whose x2 lies before x1, given to every widget of these dialogs so that the dialog's own
// layout places them.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
// This must match the four entries added in showSortDialog. A sort order outside 0..3 preselects
// nothing, and a chosen index outside that range is ignored.
const int kSortOrderCount = 4;

// The select dialog opens as the last one was left, for the whole run.
bool selectIgnoringCase = true;
bool selectConcatenating = false;

}  // namespace

void FenetreExplorer::showSortDialog()
{
    loseFocus();
    StringArray items;
    items.add(messageText(msgExplorerSortByName));
    items.add(messageText(msgExplorerSortByExtension));
    items.add(messageText(msgExplorerSortBySize));
    items.add(messageText(msgExplorerSortByDate));
    FenetreListe* dialog = new FenetreListe(kCommandOk, messageText(msgExplorerSortTitle),
                                            messageText(msgExplorerSortText), items, kMaskOk | kMaskCancel, 0,
                                            nullptr, new CouleursEcran(), ObjetEcran::getScreenZone());
    dialog->setKeyCommand(kCommandCancel, kKeyEscape);
    if (sortOrder >= 0 && sortOrder < kSortOrderCount)
        dialog->setSelectedIndex((size_t)sortOrder);
    dialog->takeFocus(kFocusLastFocused);
    dialog->draw();
    if (dialog->runModal() == kCommandOk) {
        long chosen = dialog->getSelectedIndex();
        // Choosing the order already in use does nothing. The dialog is deleted before
        // setSortOrder refills and redraws the table, so no cells are left covered, and the null
        // pointer turns the later delete into a no-op.
        if (chosen >= 0 && chosen < kSortOrderCount && chosen != sortOrder) {
            delete dialog;
            dialog = nullptr;
            setSortOrder((int)chosen);
        }
    }
    delete dialog;
    takeFocus(kFocusLastFocused);
}

void FenetreExplorer::showSelectDialog()
{
    loseFocus();
    Ligne* name = new Ligne(true, kNotPlaced, nullptr);
    // Adds a one-row bottom margin between the name entry and the check boxes below it.
    name->setMargins(name->marginTop(), name->marginLeft(), 1, name->marginRight());
    CaseACocher* ignoreCase =
        new CaseACocher(messageText(msgExplorerSelectIgnoreCase), selectIgnoringCase, nullptr, kNotPlaced, nullptr);
    CaseACocher* concatenate = new CaseACocher(messageText(msgExplorerSelectConcatenate), selectConcatenating,
                                               nullptr, kNotPlaced, nullptr);
    ObjetEcran* objects[] = { new Texte(messageText(msgExplorerSelectText), kNotPlaced, nullptr), name, ignoreCase,
                              concatenate };
    Dialogue* dialog = new Dialogue(messageText(msgExplorerSelectTitle), 4, objects, kMaskOk | kMaskCancel, 0,
                                    nullptr, 0, nullptr, ObjetEcran::getScreenZone());
    dialog->setKeyCommand(kCommandOk, kKeyEnter);
    dialog->setKeyCommand(kCommandCancel, kKeyEscape);
    dialog->takeFocus(kFocusLastFocused);
    dialog->draw();
    if (dialog->runModal() == kCommandOk) {
        // The box states are kept even when the pattern is empty, so the next dialog opens with
        // them.
        selectIgnoringCase = ignoreCase->isChecked();
        selectConcatenating = concatenate->isChecked();
        // The text is copied because the line that holds it is destroyed along with the dialog.
        char* pattern = duplicateString(name->getText());
        // The rows are redrawn with their selection only once the dialog
        // has given back the cells it covered.
        delete dialog;
        dialog = nullptr;
        // An empty pattern leaves the current selection untouched.
        if (pattern[0] != '\0')
            selectByPattern(pattern, selectIgnoringCase, selectConcatenating);
        free(pattern);
    }
    delete dialog;
    takeFocus(kFocusLastFocused);
}

void FenetreExplorer::selectByPattern(const char* pattern, bool ignoreCase, bool concatenate)
{
    size_t rows = files->getRowCount();
    // One byte is added so the request is never zero, even for an empty table.
    bool* chosen = (bool*)allocMemory(rows + 1);
    for (size_t row = 0; row < rows; ++row)
        chosen[row] = false;
    // With concatenate, rows already selected stay selected and are not matched again. Without it,
    // the old selection is dropped. Selected indices past the row count are skipped.
    if (concatenate) {
        BasicArray<unsigned long, unsigned long const> selected = files->getSelectedRows();
        for (size_t i = 0; i < selected.getSize(); ++i)
            if (selected[i] < rows)
                chosen[selected[i]] = true;
    }
    BasicArray<unsigned long, unsigned long const> result;
    // The result is built in row order. For example, rows 0 and 2 kept from before plus row 4
    // matching "*.txt" give {0, 2, 4}.
    for (size_t row = 0; row < rows; ++row) {
        if (!chosen[row]) {
            // The name matched is the name cell joined to the extension cell with a dot, as in
            // "a.txt".
            char* name = rowFileName(row);
            chosen[row] = matchWildcard(name, pattern, ignoreCase);
            free(name);
        }
        if (chosen[row])
            result.add((unsigned long)row);
    }
    free(chosen);
    // Replaces the whole selection, then refreshes the selected/total counter.
    files->setSelectedRows(result);
    writeCounter();
}
