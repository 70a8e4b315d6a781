// FenetreExplorer.cpp -- building the explorer window, its focus and
// placement, and what its commands do.
#include "explore/windows/FenetreExplorer.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/script/DirListing.h"
#include "explore/windows/EnterError.h"
#include "explore/windows/ExplorerMessages.h"
#include "explore/windows/WindowMessages.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/JoinPath.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/Container.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/Texte.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
// Combines the centring flags and the right and bottom alignment flags; the table column and the
// button bar clear all of them.
const uint8_t kNoAlignment = kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom;

// One row per bit of the button mask, in bit order.
struct T_ExplorerKey
{
    ExplorerMessage label;
    int functionKey;
    int32_t command;
};

// Row i belongs to mask bit i: help is bit 0 on function key 1, and quit is bit 9 on function key
// 10. buildContent adds a button only when its bit is set.
const T_ExplorerKey kKeys[] = {
    { msgExplorerButtonHelp, 1, FenetreExplorer::kCommandHelp },
    { msgExplorerButtonSort, 2, FenetreExplorer::kCommandSort },
    { msgExplorerButtonSelect, 3, FenetreExplorer::kCommandSelect },
    { msgExplorerButtonView, 4, FenetreExplorer::kCommandView },
    { msgExplorerButtonEdit, 5, FenetreExplorer::kCommandEdit },
    { msgExplorerButtonCopy, 6, FenetreExplorer::kCommandCopy },
    { msgExplorerButtonAdd, 7, FenetreExplorer::kCommandAdd },
    { msgExplorerButtonMakeDirectory, 8, FenetreExplorer::kCommandMakeDirectory },
    { msgExplorerButtonDelete, 9, FenetreExplorer::kCommandDelete },
    { msgExplorerButtonQuit, 10, FenetreExplorer::kCommandQuit },
};

// Starting widths of the name, extension, size and date columns, in the order their titles are
// added.
const uint32_t kColumnWidths[kRowColumns] = { 27, 5, 10, 14 };
// Extra width goes to name, extension and size with weights 128, 64 and 32, and none goes to the
// date. All four columns share extra height equally.
const uint8_t kColumnGrowth[kRowColumns] = { 128, 64, 32, 0 };
const uint8_t kColumnHeightGrowth[kRowColumns] = { 128, 128, 128, 128 };

// The path line reads as part of the window's frame, not as an entry.
CouleursEcran* pathLineColours()
{
    CouleursEcran* scheme = new CouleursEcran();
    scheme->set(kColourEntryText, scheme->get(kColourWindowText));
    scheme->set(kColourEntryBackground, scheme->get(kColourTitleBackground));
    scheme->set(kColourEntryBackgroundDisabled, scheme->get(kColourTitleDisabledBackground));
    return scheme;
}

InFenetreGroupe* makeGroup(bool column)
{
    Layout* layout = column ? static_cast<Layout*>(new ColumnLayout()) : static_cast<Layout*>(new LineLayout());
    return new InFenetreGroupe(layout, kNotPlaced, nullptr);
}

bool isAutomaticZone(const ZoneEcran& zone)
{
    // The zone {1, 1, 0, 0} asks for the whole screen; any other zone is used as given.
    return zone.x1 == 1 && zone.y1 == 1 && zone.x2 == 0 && zone.y2 == 0;
}

// The buttons the driver can serve: mkdir needs directories made, del
// removals, add files rewritten or modified.
uint32_t trimButtons(uint32_t mask, unsigned capabilities)
{
    // For example, a driver without kCapRemove loses the del button and, through it, the Delete
    // and Backspace bindings. Add stays as long as the driver can either rewrite or modify.
    if ((capabilities & kCapMakeDirectory) == 0)
        mask &= ~(uint32_t)FenetreExplorer::kButtonMakeDirectory;
    if ((capabilities & kCapRemove) == 0)
        mask &= ~(uint32_t)FenetreExplorer::kButtonDelete;
    if ((capabilities & (kCapRewrite | kCapModify)) == 0)
        mask &= ~(uint32_t)FenetreExplorer::kButtonAdd;
    return mask;
}

Bouton* makeKeyButton(const T_ExplorerKey& key)
{
    const char* label = messageText(key.label);
    // The button's key is kKeyF0 plus the row's function-key number.
    Bouton* button = new Bouton(key.command, label, true, kKeyF0 + key.functionKey, (size_t)-1, kNotPlaced, nullptr);
    button->setGrowWeights(kWeightFixed, kWeightFixed);
    // Width and height are pinned to the label's preferred size, so the bar never stretches or
    // squeezes a button.
    uint32_t width = button->setPreferredWidth((uint32_t)strlen(label));
    uint32_t height = button->getPreferredHeight();
    button->setMinWidth(width);
    button->setMaxWidth(width);
    button->setMinHeight(height);
    button->setMaxHeight(height);
    button->setMargins(0, 1, 0, 1);
    return button;
}

}  // namespace

FenetreExplorer::FenetreExplorer(IO_Driver* givenDriver, uint32_t buttonMask, T_ExplorerCallback help,
                                 T_ExplorerCallback view, T_ExplorerCallback edit, T_ExplorerCallback copy,
                                 T_ExplorerCallback add, T_ExplorerCallback makeDirectory,
                                 T_ExplorerCallback remove, const ZoneEcran& screenZone, bool* failed)
    : Fenetre(nullptr, makeGroup(true), kNotPlaced, new CouleursEcran()), driver(nullptr), pathLine(nullptr),
      tree(nullptr), files(nullptr), counter(nullptr), sortOrder(kSortName),
      sizeColumnWidth(kInitialSizeWidth), copyDirectory(nullptr)
{
    callbacks[kCallbackHelp] = help;
    callbacks[kCallbackView] = view;
    callbacks[kCallbackEdit] = edit;
    callbacks[kCallbackCopy] = copy;
    callbacks[kCallbackAdd] = add;
    callbacks[kCallbackMakeDirectory] = makeDirectory;
    callbacks[kCallbackDelete] = remove;
    // The driver is acquired once here and released in the destructor. Without a driver, the mask
    // is kept whole and fillFiles lists nothing.
    getContent()->setMargins(0, 0, 0, 0);

    if (givenDriver != nullptr) {
        driver = givenDriver->acquire();
        buttonMask = trimButtons(buttonMask, driver->getCapabilities());
    }
    bool treeFailed = false;
    buildContent(buttonMask, &treeFailed);
    // Delete and Backspace both issue the delete command, but only when del survives the trimmed
    // mask. handleEvent further limits them to the table.
    if ((buttonMask & kButtonDelete) != 0) {
        setKeyCommand(kCommandDelete, kKeyDelete);
        setKeyCommand(kCommandDelete, kKeyBackspace);
    }

    // Placement comes after the content is built, because placeHorizontally reads the table's
    // column widths.
    ZoneEcran zone = isAutomaticZone(screenZone) ? ::getScreenZone() : screenZone;
    placeHorizontally(zone.x1, zone.x2 - zone.x1 + 1);
    placeVertically(zone.y1, zone.y2 - zone.y1 + 1);

    // A tree that could not be built is the caller's to report; filling
    // would only show the same failure a second time.
    if (!treeFailed)
        setSortOrder(kSortName);
    // The counter is written even when the tree failed, so it shows the empty table as "0/0".
    writeCounter();
    if (failed != nullptr)
        *failed = treeFailed;
}

FenetreExplorer::~FenetreExplorer()
{
    if (driver != nullptr)
        driver->release();
    free(copyDirectory);
}

void FenetreExplorer::setCopyDirectory(const char* directory)
{
    // The copy is made before the old value is freed, so passing the current copyDirectory back in
    // still works.
    char* copy = directory != nullptr ? duplicateString(directory) : nullptr;
    free(copyDirectory);
    copyDirectory = copy;
}

void FenetreExplorer::buildContent(uint32_t buttonMask, bool* failed)
{
    Container* content = contentContainer();

    pathLine = new Ligne(kCommandPathEntered, true, kNotPlaced, pathLineColours());
    pathLine->setMargins(0, 0, 0, 0);

    InFenetreGroupe* treeColumn = makeGroup(true);
    // The tree column grows with a weight of 85 across, against the normal weight of the table
    // column.
    treeColumn->setGrowWeights(85, kWeightNormal);
    treeColumn->addChild(new Texte(messageText(msgDirectoriesLabel), kNotPlaced, nullptr));
    // The tree reports its own failure through the caller's flag, and its command makes the
    // explorer refill the table.
    tree = new DirTreeFenetreExplorer(this, kCommandTreeChosen, driver, failed, kNotPlaced, nullptr);
    tree->setGrowWeights(kWeightNormal, kWeightNormal);
    treeColumn->addChild(tree);

    StringArray titles;
    titles.add(messageText(msgExplorerColumnName));
    titles.add(messageText(msgExplorerColumnExtension));
    titles.add(messageText(msgExplorerColumnSize));
    titles.add(messageText(msgExplorerColumnDate));
    files = new ArrayMultiListe(kCommandFileChosen, kRowColumns, kColumnWidths, &titles, kNotPlaced, nullptr);
    files->setGrowWeights(kWeightNormal, kWeightNormal);
    files->setColumnStretch(kColumnGrowth, kColumnHeightGrowth);
    files->setMargins(files->marginTop(), 1, files->marginBottom(), files->marginRight());

    counter = new Texte("0/0", kNotPlaced, nullptr);
    counter->setGrowWeights(kWeightNormal, kWeightFixed);
    uint32_t counterHeight = counter->getPreferredHeight();
    counter->setMinHeight(counterHeight);
    counter->setMaxHeight(counterHeight);

    InFenetreGroupe* tableColumn = makeGroup(true);
    tableColumn->setGrowWeights(kWeightNormal, kWeightNormal);
    tableColumn->clearFlags(kNoAlignment);
    tableColumn->setMargins(0, 0, 0, 0);
    tableColumn->addChild(files);
    tableColumn->addChild(counter);

    InFenetreGroupe* row = makeGroup(false);
    row->setMargins(0, 0, 0, 0);
    row->addChild(treeColumn);
    row->addChild(tableColumn);

    InFenetreGroupe* bar = makeGroup(false);
    bar->clearFlags(kNoAlignment);
    bar->setGrowWeights(kWeightNormal, kWeightFixed);
    bar->setMargins(0, 1, 0, 1);
    for (size_t i = 0; i < sizeof(kKeys) / sizeof(kKeys[0]); ++i)
        if ((buttonMask & (1u << i)) != 0)
            bar->addChild(makeKeyButton(kKeys[i]));
    // The bar is pinned to a single height so that only the tree and table rows take extra height.
    uint32_t barHeight = bar->getPreferredHeight();
    bar->setMinHeight(barHeight);
    bar->setMaxHeight(barHeight);

    content->addChild(pathLine);
    content->addChild(row);
    content->addChild(bar);
    // The tree holds the focus first, since the table may still be empty.
    content->giveFocusToChild(tree, kFocusThisOnly);
}

void FenetreExplorer::writeCounter()
{
    // Shows the selected count over the total, as in "3/42".
    char* text = formatAllocated("%lu/%lu", formatWord(files->getSelectedCount()),
                                 formatWord(files->getRowCount()));
    counter->setText(text);
    free(text);
}

void FenetreExplorer::showDriverError(const char* format, const char* name)
{
    if (driver == nullptr)
        return;
    // Nothing is shown without a driver, because the text is built from that driver's last error.
    char* text = driver->formatErrorMessage(format, name, true, errorTextWidth());
    showErrorOver(this, text);
    free(text);
}

void FenetreExplorer::showEnterError(const char* name)
{
    showDriverError(messageText(msgUnableToEnterDirectory), name);
}

void FenetreExplorer::runCallback(T_Callback which)
{
    // A missing callback is ignored, and each callback receives this window.
    if (callbacks[which] != nullptr)
        callbacks[which](this);
}

char* FenetreExplorer::getCurrentDirectory()
{
    // The current directory is the one the table shows, not the tree's cursor; the caller frees
    // the returned path.
    tree->returnToShown();
    return tree->getCurrentPath();
}

void FenetreExplorer::reloadFiles()
{
    // Reopening the path empties the tree on the way, which empties the
    // table and so takes the focus from it: give it back afterwards.
    bool tableFocused = isOnFocusPath(files);
    char* path = getCurrentDirectory();
    tree->setPath(path);
    free(path);
    fillFiles();
    if (tableFocused && !isOnFocusPath(files))
        giveFocusToChild(files, kFocusLastFocused);
}

bool FenetreExplorer::goToPath(const char* path)
{
    bool tableFocused = isOnFocusPath(files);
    bool ok = tree->setPath(path);
    // The table is refilled even when the path fails, so it lists whatever item the tree ends on.
    if (!ok)
        showEnterError(path);
    fillFiles();
    if (tableFocused && !isOnFocusPath(files))
        giveFocusToChild(files, kFocusLastFocused);
    return ok;
}

void FenetreExplorer::setSortOrder(int order)
{
    // Each order sorts first by its own column, then by name and extension to break ties; an
    // unknown order sets no sort columns. The table is refilled afterwards because fillFiles
    // formats the size and date cells according to the order.
    static const size_t kByName[] = { kRowName, kRowExtension };
    static const size_t kByExtension[] = { kRowExtension, kRowName };
    static const size_t kBySize[] = { kRowSize, kRowName, kRowExtension };
    static const size_t kByDate[] = { kRowDate, kRowName, kRowExtension };
    sortOrder = order;
    switch (order) {
    case kSortName:
        files->setSortColumns(2, kByName);
        break;
    case kSortExtension:
        files->setSortColumns(2, kByExtension);
        break;
    case kSortSize:
        files->setSortColumns(3, kBySize);
        break;
    case kSortDate:
        files->setSortColumns(3, kByDate);
        break;
    default:
        files->setSortColumns(0, nullptr);
        break;
    }
    fillFiles();
}

void FenetreExplorer::placeHorizontally(int column, int width)
{
    Fenetre::placeHorizontally(column, width);
    if (files == nullptr)
        return;
    // After a resize, the size column's new width becomes the base for later fills. Cells are
    // re-padded to that width or to the longest trimmed size text if it is wider. For example, a
    // column of 10 and a longest text of 12 give 12.
    BasicArray<unsigned int, unsigned int const> widths = files->getColumnWidths();
    if (widths.getSize() <= kRowSize || widths[kRowSize] == 0)
        return;
    sizeColumnWidth = widths[kRowSize];
    size_t target = sizeColumnWidth;
    size_t rows = files->getRowCount();
    for (size_t row = 0; row < rows; ++row) {
        const char* cell = files->getCell(kRowSize, row);
        if (cell == nullptr)
            continue;
        // Leading spaces are not counted, so padding from an earlier, wider rewrite does not hold
        // the width up.
        size_t length = strlen(cell + strspn(cell, " "));
        if (length > target)
            target = length;
    }
    rewriteSizeCells(target);
}

void FenetreExplorer::takeFocus(int entry)
{
    // The tree is enabled whenever the window takes the focus or is enabled, and disabled before
    // it loses the focus or is disabled.
    Fenetre::takeFocus(entry);
    tree->enable();
}

void FenetreExplorer::enable()
{
    Fenetre::enable();
    tree->enable();
}

void FenetreExplorer::loseFocus()
{
    tree->disable();
    Fenetre::loseFocus();
}

void FenetreExplorer::disable()
{
    tree->disable();
    Fenetre::disable();
}

void FenetreExplorer::enterChosenRow()
{
    // Only a single selected row is entered. A row whose size cell is not the directory tag goes
    // to the edit callback instead.
    BasicArray<unsigned long, unsigned long const> selected = files->getSelectedRows();
    if (selected.getSize() != 1)
        return;
    size_t row = (size_t)selected[0];
    const char* type = files->getCell(kRowSize, row);
    if (type == nullptr || strcmp(type, fileTypeTag(IO_DirEntry::kFileDirectory)) != 0) {
        runCallback(kCallbackEdit);
        return;
    }
    char* name = rowFileName(row);
    // A failed enter leaves the table as it was and shows the driver's error for that name.
    if (tree->enterDirectory(name))
        fillFiles();
    else
        showEnterError(name);
    free(name);
}

void FenetreExplorer::goToTypedPath()
{
    const char* typed = pathLine->getText();
    char* path = nullptr;
    // An absolute entry is used as typed. A relative one needs a shown directory, and without one
    // the "no current directory" error is shown.
    if (driver->isAbsolutePath(typed)) {
        path = duplicateString(typed);
    } else {
        char* shown = getCurrentDirectory();
        // Joined as the driver's own paths, which take '/' on every host
        // but for the host's.
        if (shown != nullptr)
            path = joinPathWith(shown, typed, true, driver->pathSeparator());
        free(shown);
    }
    if (path == nullptr) {
        showDriverError(messageText(msgFilesNoCurrentDirectory), nullptr);
    } else {
        goToPath(path);
    }
    free(path);
    // The path line keeps the focus afterwards, whether or not the path was reached.
    giveFocusToChild(pathLine, kFocusThisOnly);
}

void FenetreExplorer::handleEvent(Evenement* event)
{
    // The counts are taken before handling, so the counter is rewritten only when the selection or
    // the row count changed.
    size_t selectedBefore = files->getSelectedCount();
    size_t rowsBefore = files->getRowCount();

    // This is read before the base handler, which may turn the key into the delete command.
    bool deleteKey = event->kind == Evenement::kKey &&
                     (event->getKey() == kKeyDelete || event->getKey() == kKeyBackspace);
    bool focused = hasFocus();
    Fenetre::handleEvent(event);
    // The keys stand for "9 del" only where they name table rows.
    if (deleteKey && focused && event->kind == Evenement::kCommand &&
        event->getCommand() == kCommandDelete && !isOnFocusPath(files))
        event->consume();

    // Commands are acted on after the base handler has run; each one handled here is consumed so
    // it goes no further.
    if (event->kind == Evenement::kCommand) {
        bool handled = true;
        switch (event->getCommand()) {
        case kCommandHelp:
            runCallback(kCallbackHelp);
            break;
        // Issued by the tree on Enter or Space, and it lists the item that is now shown.
        case kCommandTreeChosen:
            fillFiles();
            break;
        case kCommandFileChosen:
            enterChosenRow();
            break;
        case kCommandPathEntered:
            // A typed path is ignored without a driver, since the driver decides whether the path
            // is absolute.
            if (driver != nullptr)
                goToTypedPath();
            break;
        case kCommandSort:
            showSortDialog();
            break;
        case kCommandSelect:
            showSelectDialog();
            break;
        case kCommandView:
            runCallback(kCallbackView);
            break;
        case kCommandEdit:
            runCallback(kCallbackEdit);
            break;
        case kCommandCopy:
            runCallback(kCallbackCopy);
            break;
        case kCommandAdd:
            runCallback(kCallbackAdd);
            break;
        case kCommandMakeDirectory:
            runCallback(kCallbackMakeDirectory);
            break;
        case kCommandDelete:
            runCallback(kCallbackDelete);
            break;
        default:
            handled = false;
            break;
        }
        if (handled)
            event->consume();
    }

    if (files->getSelectedCount() != selectedBefore || files->getRowCount() != rowsBefore)
        writeCounter();
}
