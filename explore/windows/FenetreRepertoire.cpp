// FenetreRepertoire.cpp -- the directory chooser.
#include "explore/windows/FenetreRepertoire.h"

#include <cstdlib>

#include "explore/windows/DirTree.h"
#include "explore/windows/EnterError.h"
#include "explore/windows/PathLineColours.h"
#include "explore/windows/RootItems.h"
#include "explore/windows/WindowMessages.h"
#include "foundation/Allocation.h"
#include "foundation/JoinPath.h"
#include "foundation/NameCompare.h"
#include "foundation/StringArray.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/MessageBoxes.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/Texte.h"

namespace {

// Every widget here is created at this zone; the layout groups and buildDialogBody give them their
// places.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// noMargins is set for the current-directory caption, which sits directly above the path line.
Texte* makeLabel(const char* text, bool noMargins)
{
    Texte* label = new Texte(text, kNotPlaced, nullptr);
    if (noMargins)
        label->setMargins(0, 0, 0, 0);
    return label;
}

// Returns the owned directory of a root, ended by the separator of its
// driver's paths: "/" stays "/", which a second '/' would turn into the
// start of a mount path, and a mounted filesystem's root takes '/' where
// the host's separator is another.
char* directoryOfRoot(const char* root)
{
    // A null root, from a failed getRootOf, gives null, which setDirectory counts as failure.
    if (root == nullptr)
        return nullptr;
    IO_Driver* driver = IO_Wrapper::getDriverForPath(root, nullptr);
    return joinPathWith(root, "", false, driver != nullptr ? driver->pathSeparator() : '/');
}

}  // namespace

// The tree and the path line both issue kCommandOk, so Enter in either closes the dialog as Ok.
// roots starts null and stays null with a driver; setDirectory and handleEvent test it to tell the
// two layouts apart.
FenetreRepertoire::FenetreRepertoire(bool* failed, IO_Driver* driver, const char* initialPath,
                                     bool mountButton, bool createDirButton, const char* title,
                                     const char* text, bool helpButton, CouleursEcran* colours,
                                     const ZoneEcran& screenZone)
    : Dialogue(title, colours), tree(nullptr), roots(nullptr), pathLine(nullptr)
{
    setGrowWeights(kWeightNormal, kWeightNormal);
    tree = new DirTree(kCommandOk, driver, nullptr, nullptr, nullptr, kNotPlaced, nullptr);
    tree->setPreferredWidth(4);
    tree->setPreferredHeight(4);
    pathLine = makePathLine(kCommandOk);
    pathLine->setMargins(0, 0, 0, 0);

    uint32_t buttonMask = kMaskOk | kMaskCancel | (helpButton ? (uint32_t)kMaskHelp : 0u);
    if (driver != nullptr)
        buildWithDriver(text, buttonMask, screenZone);
    else
        buildWithRoots(text, mountButton, createDirButton, buttonMask, screenZone);

    // Called after the body is built: in the roots layout the list must already hold the roots for
    // the initial path's root to be selected.
    bool shown = setDirectory(initialPath);
    if (failed != nullptr)
        *failed = !shown;
}

void FenetreRepertoire::buildWithDriver(const char* text, uint32_t buttonMask,
                                        const ZoneEcran& screenZone)
{
    // Four slots: the optional text, the caption, the path line and the tree.
    ObjetEcran* objects[4];
    size_t count = 0;
    if (text != nullptr)
        objects[count++] = makeLabel(text, false);
    objects[count++] = makeLabel(messageText(msgCurrentDirectory), true);
    objects[count++] = pathLine;
    objects[count++] = tree;
    buildDialogBody(count, objects, buttonMask, 0, nullptr, 0, screenZone);
}

void FenetreRepertoire::buildWithRoots(const char* text, bool mountButton, bool createDirButton,
                                       uint32_t buttonMask, const ZoneEcran& screenZone)
{
    InFenetreGroupe* left = new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr);
    if (text != nullptr)
        left->addChild(makeLabel(text, false));
    left->addChild(tree);

    InFenetreGroupe* right = new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr);
    right->setGrowWeights(8, kWeightNormal);
    right->addChild(makeLabel(messageText(msgDrives), false));
    roots = new SimpleListe(kCommandRootChosen, nullptr, kNotPlaced, nullptr);
    roots->setPreferredWidth(13);
    roots->setPreferredHeight(4);
    right->addChild(roots);
    // The list starts from IO_Wrapper::listRoots; roots mounted later are added through addRoot.
    StringArray known = IO_Wrapper::listRoots();
    for (size_t i = 0; i < known.getSize(); ++i)
        addRoot(known[i]);

    InFenetreGroupe* row = new InFenetreGroupe(new LineLayout(), kNotPlaced, nullptr);
    row->addChild(left);
    row->addChild(right);
    InFenetreGroupe* body = new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr);
    body->addChild(makeLabel(messageText(msgCurrentDirectory), true));
    body->addChild(pathLine);
    body->addChild(row);

    // Room for the two optional buttons.
    Bouton* own[2];
    size_t ownCount = 0;
    if (mountButton)
        own[ownCount++] = makeStandardButton(kButtonMount, kCommandMount);
    if (createDirButton)
        own[ownCount++] = makeStandardButton(kButtonCreateDir, kCommandCreateDirectory);
    ObjetEcran* objects[1] = { body };
    buildDialogBody(1, objects, buttonMask, ownCount, own, 0, screenZone);
}

void FenetreRepertoire::addRoot(const char* root)
{
    // Does nothing with a driver, where there is no list, or with a null root.
    if (roots != nullptr && root != nullptr)
        roots->insertItem(roots->getItemCount(), root);
}

void FenetreRepertoire::showPath()
{
    // getCurrentPath hands back an owned string, freed once the line has it.
    char* path = tree->getCurrentPath();
    pathLine->setText(path);
    free(path);
}

bool FenetreRepertoire::setDirectory(const char* path)
{
    bool ok;
    // With a driver the tree alone takes the path.
    if (roots == nullptr) {
        ok = tree->setPath(path);
        showPath();
        return ok;
    }
    char* current = nullptr;
    // A null or empty path means the current directory, whose owned copy is freed at the end.
    if (path == nullptr || path[0] == '\0') {
        current = IO_Wrapper::getCurrentDirectory();
        path = current;
    }
    char* canonical = nullptr;
    char* root = path != nullptr ? IO_Wrapper::getRootOf(path, &canonical) : nullptr;
    char* rootDirectory = directoryOfRoot(root);
    // changeDirectory comes first because the tree then takes IO_Wrapper's current driver, the one
    // of this root.
    ok = rootDirectory != nullptr && IO_Wrapper::changeDirectory(rootDirectory);
    if (ok) {
        size_t index = findRootItem(roots, root);
        // A root the list lacks leaves ok true and the tree unchanged.
        if (index < roots->getItemCount()) {
            roots->setCurrentItem(index);
            // While the dialog is shown, the tree is hidden across the driver and path change and
            // drawn once after both.
            bool hidden = isShown();
            if (hidden)
                tree->hide();
            ok = tree->setDriverAndPath(IO_Wrapper::getCurrentDriver(), root) &&
                 tree->setPath(canonical);
            if (hidden)
                tree->draw();
        }
    }
    // Runs on failure too, so the line shows whatever path the tree ended on.
    showPath();
    free(rootDirectory);
    free(root);
    free(canonical);
    free(current);
    return ok;
}

void FenetreRepertoire::showError(const char* name)
{
    char* text = formatEnterError(nullptr, name);
    // Focus leaves the dialog for the error box and returns to the last focused child after it.
    loseFocus();
    showErrorBox(text);
    takeFocus(kFocusLastFocused);
    free(text);
}

void FenetreRepertoire::chooseRoot()
{
    const char* chosen = roots->getItem(roots->getCurrentIndex());
    if (chosen == nullptr)
        return;
    char* item = duplicateString(chosen);
    char* canonical = nullptr;
    char* root = IO_Wrapper::getRootOf(item, &canonical);
    char* rootDirectory = directoryOfRoot(root);
    // A failed getRootOf names the item in the error; a failed switch names the root's directory;
    // a failed move to the canonical path names that path.
    if (root == nullptr) {
        showError(item);
    } else if (!IO_Wrapper::changeDirectory(rootDirectory) ||
               !tree->setDriverAndPath(IO_Wrapper::getCurrentDriver(), root)) {
        showError(rootDirectory);
    } else if (!compareNames(item, root, false)) {
        // An item that is not itself a root gives way to its root.
        if (!tree->setPath(canonical)) {
            showError(canonical);
        } else {
            // The item is replaced by its root: removed, then the root is appended when absent.
            // Either way index selects it, since an absent root gets index equal to the count
            // after the removal, which is where addRoot puts it.
            roots->removeItem(roots->getCurrentIndex());
            size_t index = findRootItem(roots, root);
            if (index == roots->getItemCount())
                addRoot(root);
            roots->setCurrentItem(index);
        }
    }
    free(rootDirectory);
    free(root);
    free(canonical);
    free(item);
}

void FenetreRepertoire::handleEvent(Evenement* event)
{
    // The tree's path is taken before and after dispatch; the line is rewritten only when they
    // differ or either is null, so tree moves made by any handler show in it.
    char* before = tree->getCurrentPath();
    Dialogue::handleEvent(event);
    // The roots command is handled after Dialogue::handleEvent, only in the roots layout and while
    // the dialog has focus, and it is consumed once handled.
    if (roots != nullptr && hasFocus() && event->kind == Evenement::kCommand &&
        event->getCommand() == kCommandRootChosen) {
        chooseRoot();
        event->consume();
    }
    char* after = tree->getCurrentPath();
    if (before == nullptr || after == nullptr || !compareNames(before, after, false))
        pathLine->setText(after);
    free(after);
    free(before);
}
