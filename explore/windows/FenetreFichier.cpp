// FenetreFichier.cpp -- the file chooser.
#include "explore/windows/FenetreFichier.h"

#include <cstdlib>
#include <cstring>

#include "explore/windows/EnterError.h"
#include "explore/windows/PathLineColours.h"
#include "explore/windows/RootItems.h"
#include "explore/windows/WindowMessages.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/NameCompare.h"
#include "foundation/StringArray.h"
#include "foundation/Wildcard.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/Container.h"
#include "tui/toolkit/GridLayout.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/StandardButtons.h"
#include "tui/widgets/Texte.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// The window's content is also one of these columns, which is why buildContent can treat its
// content as a Container and add rows to it from top to bottom.
InFenetreGroupe* makeColumn()
{
    return new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr);
}

Texte* makeLabel(WindowMessage message)
{
    return new Texte(messageText(message), kNotPlaced, nullptr);
}

// The file, directory and root lists all come from here, with the same preferred size of 4 by 4
// and no colours of their own.
SimpleListe* makeList(int32_t command)
{
    SimpleListe* list = new SimpleListe(command, nullptr, kNotPlaced, nullptr);
    list->setPreferredWidth(4);
    list->setPreferredHeight(4);
    return list;
}

// Returns the owned typed text with each name in the canonical escaping.
// The separators and the patterns stay as typed: escaping them would turn
// a path or a pattern into one literal name.
char* normalizeTypedName(const char* typed)
{
    // Each name takes at most its share of the whole, and one NUL.
    size_t capacity = normalizedNameSize(typed) + strlen(typed) + 1;
    char* result = (char*)allocMemory(capacity);
    result[0] = '\0';
    const char* part = typed;
    for (;;) {
        size_t length = strcspn(part, "/");
        char* name = (char*)allocMemory(length + 1);
        memcpy(name, part, length);
        name[length] = '\0';
        size_t size = normalizedNameSize(name);
        char* normal = (char*)allocMemory(size);
        // A name that normalizeEscapedName cannot convert is also kept as typed, so no part of the
        // text is dropped.
        if (hasWildcard(name) || !normalizeEscapedName(name, normal, size))
            strcpy(normal, name);
        strcat(result, normal);
        free(normal);
        free(name);
        // The loop stops after the last name, so a separator is written only where the text had
        // one. "dir/" yields "dir" and an empty last name, which keeps the trailing '/'.
        if (part[length] == '\0')
            break;
        strcat(result, "/");
        part += length + 1;
    }
    return result;
}

}  // namespace

FenetreFichier::FenetreFichier(bool* failed, const char* title, const char* initialPath,
                               Driver* driver, bool mountButton, bool createDirButton,
                               bool viewFileButton, bool helpButton, CouleursEcran* colours)
    : Fenetre(title, makeColumn(), kNotPlaced, colours), driver(driver), nameLine(nullptr),
      files(nullptr), directories(nullptr), roots(nullptr), directoryLine(nullptr),
      pattern(duplicateString("*"))
{
    // The widgets have to exist before focus is given to the name line and before fillRootList
    // fills the lists.
    buildContent(mountButton, createDirButton, viewFileButton, helpButton);
    setKeyCommand(kCommandCancel, kKeyEscape);
    giveFocusToChild(nameLine, kFocusThisOnly);
    // A path that shows reaches showDirectory, which puts the pattern "*" in the name line. Only a
    // failure leaves the typed path there for the user to correct.
    bool shown = fillRootList(initialPath);
    if (!shown)
        nameLine->setText(initialPath);
    if (failed != nullptr)
        *failed = !shown;
}

FenetreFichier::~FenetreFichier()
{
    // The driver is not released here; the caller keeps it.
    free(pattern);
}

void FenetreFichier::buildContent(bool mountButton, bool createDirButton, bool viewFileButton,
                                  bool helpButton)
{
    Container* content = static_cast<Container*>(getContent());

    InFenetreGroupe* nameRow = new InFenetreGroupe(new LineLayout(), kNotPlaced, nullptr);
    // Together with the pinned height below, this keeps the name row exactly one row's preferred
    // height while the lists take the rest.
    nameRow->setGrowWeights(kWeightNormal, kWeightFixed);
    nameRow->addChild(makeLabel(msgFileLabel));
    nameLine = new Ligne(kCommandNameEntered, true, kNotPlaced, nullptr);
    nameRow->addChild(nameLine);
    uint32_t nameHeight = nameRow->getPreferredHeight();
    nameRow->setMinHeight(nameHeight);
    nameRow->setMaxHeight(nameHeight);

    InFenetreGroupe* fileColumn = makeColumn();
    fileColumn->addChild(makeLabel(msgFilesLabel));
    files = makeList(kCommandFileChosen);
    fileColumn->addChild(files);

    InFenetreGroupe* directoryColumn = makeColumn();
    directoryColumn->addChild(makeLabel(msgDirectoriesLabel));
    directories = makeList(kCommandDirectoryChosen);
    directoryColumn->addChild(directories);
    // The roots list exists only without a driver, which is why roots can be null and every use of
    // it checks for that.
    if (driver == nullptr) {
        directoryColumn->addChild(makeLabel(msgDrives));
        roots = makeList(kCommandRootChosen);
        roots->setGrowWeights(kWeightNormal, 26);
        directoryColumn->addChild(roots);
    }

    InFenetreGroupe* buttons =
        new InFenetreGroupe(new GridLayout(1, 1, false, false, 1, 1), kNotPlaced, nullptr);
    buttons->setGrowWeights(kWeightFixed, kWeightNormal);
    buttons->addChild(makeOkButton());
    buttons->addChild(makeCancelButton());
    if (mountButton)
        buttons->addChild(makeStandardButton(kButtonMount, kCommandMount));
    if (createDirButton)
        buttons->addChild(makeStandardButton(kButtonCreateDir, kCommandCreateDirectory));
    if (viewFileButton)
        buttons->addChild(makeStandardButton(kButtonViewFile, kCommandViewFile));
    if (helpButton)
        buttons->addChild(makeHelpButton());
    // The button grid is held at its preferred width, so the width it leaves goes to the two list
    // columns.
    uint32_t buttonsWidth = buttons->getPreferredWidth();
    buttons->setMinWidth(buttonsWidth);
    buttons->setMaxWidth(buttonsWidth);
    buttons->setFlags(kFlagCentreHorizontally | kFlagCentreVertically);

    InFenetreGroupe* row = new InFenetreGroupe(new LineLayout(), kNotPlaced, nullptr);
    row->addChild(fileColumn);
    row->addChild(directoryColumn);
    row->addChild(buttons);

    directoryLine = makePathLine(0);
    content->addChild(nameRow);
    content->addChild(makeLabel(msgCurrentDirectory));
    content->addChild(directoryLine);
    content->addChild(row);
}

bool FenetreFichier::changeTo(const char* path)
{
    return driver != nullptr ? driver->changeDirectory(path) : IO_Wrapper::changeDirectory(path);
}

char* FenetreFichier::currentDirectory()
{
    return driver != nullptr ? driver->getCurrentDirectory() : IO_Wrapper::getCurrentDirectory();
}

unsigned FenetreFichier::capabilities()
{
    return driver != nullptr ? driver->getCapabilities() : IO_Wrapper::getCapabilities(".");
}

IO_Dir* FenetreFichier::openCurrentDirectory()
{
    return driver != nullptr ? driver->openDirectory(".") : IO_Wrapper::openDirectory(".");
}

void FenetreFichier::closeDirectory(IO_Dir** directory)
{
    if (driver != nullptr)
        driver->closeDirectory(directory);
    else
        IO_Wrapper::closeDirectory(directory);
}

// Without a driver, a path counts as absolute when the mount layer can resolve it to a mounted
// path. Both result pointers are left null because only the answer is needed.
bool FenetreFichier::isAbsolute(const char* path)
{
    return driver != nullptr ? driver->isAbsolutePath(path)
                             : IO_Wrapper::resolveMountedPath(path, nullptr, nullptr);
}

// Without a driver, the copied text is made absolute in place. With a driver, the typed text is
// returned as it is when the driver gives no absolute form.
char* FenetreFichier::getChosenPath()
{
    const char* text = nameLine->getText();
    if (driver == nullptr) {
        char* path = duplicateString(text);
        IO_Wrapper::makeAbsolutePath(&path);
        return path;
    }
    char* path = driver->getAbsolutePath(text);
    return path != nullptr ? path : duplicateString(text);
}

void FenetreFichier::addRoot(const char* root)
{
    if (roots != nullptr && root != nullptr)
        roots->insertItemSorted(root);
}

// findRootItem answers the item count when the root is not listed. In that case the root is
// inserted at its sorted place before being made current, so the list always shows the current
// root.
void FenetreFichier::selectCurrentRoot()
{
    if (roots == nullptr)
        return;
    char* root = IO_Wrapper::getCurrentRoot();
    if (root == nullptr)
        return;
    size_t index = findRootItem(roots, root);
    if (index == roots->getItemCount())
        index = roots->insertItemSorted(root);
    roots->setCurrentItem(index);
    free(root);
}

// After the user leaves the roots list, it shows the current root again.
void FenetreFichier::resetRootItem()
{
    // This is called only while a roots list exists. The current item moves only when the root is
    // found and is not already current.
    char* root = IO_Wrapper::getCurrentRoot();
    if (root != nullptr) {
        size_t index = findRootItem(roots, root);
        if (index < roots->getItemCount() && index != roots->getCurrentIndex())
            roots->setCurrentItem(index);
    }
    free(root);
}

bool FenetreFichier::fillRootList(const char* path)
{
    if (roots != nullptr) {
        StringArray known = IO_Wrapper::listRoots();
        for (size_t i = 0; i < known.getSize(); ++i)
            addRoot(known[i]);
    }
    char* current = nullptr;
    // An empty path means the same as null: the current directory of the driver or of the mount
    // layer.
    if (path == nullptr || path[0] == '\0') {
        current = currentDirectory();
        path = current;
    }
    // A current directory that cannot be read, or is empty, counts as a failure just as a path
    // that cannot be shown does.
    bool ok = path != nullptr && path[0] != '\0' && showDirectory(path, true);
    free(current);
    return ok;
}

// The text is split as text for a driver too, not resolved through it:
// entering the directory part checks it all the same, and so every driver
// works, also one that answers only path operations.
bool FenetreFichier::enterTypedPath(const char* text, char** lastName)
{
    char* directory = IO_Wrapper::splitPath(text, lastName, nullptr);
    // A directory part of "." or "" means the text names nothing to enter, so the listing stays
    // where it is and the last name becomes the pattern.
    bool ok = directory != nullptr &&
              (strcmp(directory, ".") == 0 || directory[0] == '\0' || changeTo(directory));
    free(directory);
    return ok;
}

bool FenetreFichier::fillLists(const char* listPattern)
{
    // The directory is opened before the lists are emptied, so that a
    // directory that cannot be read leaves them as they were.
    IO_Dir* directory = openCurrentDirectory();
    if (directory == nullptr)
        return false;
    char* current = currentDirectory();
    // A driver's root is "/"; the mount layer decides itself what a root path is, since it reaches
    // the host and every mount.
    bool inRoot = current != nullptr &&
                  (driver != nullptr ? strcmp(current, "/") == 0 : IO_Wrapper::isRootPath(current));
    // Case matters in the pattern match only on drivers that report kCapNoCase.
    bool ignoreCase = (capabilities() & kCapNoCase) != 0;
    directoryLine->setText(current);
    free(current);

    // Gathered, then sorted once: inserting each name at its sorted place
    // would move the whole list for every name of a big directory.
    StringArray fileNames;
    StringArray directoryNames;
    // ".." goes up from anywhere but a root, whether or not the driver
    // lists it: most drivers leave "." and ".." out of their listings.
    if (!inRoot)
        directoryNames.add("..");
    IO_DirIterator* iterator = directory->openIterator();
    // When no iterator can be opened, the lists are still replaced, holding only ".." when not in
    // a root.
    if (iterator != nullptr) {
        for (IO_DirEntry* entry = iterator->next(); entry != nullptr; entry = iterator->next()) {
            if (entry->type == IO_DirEntry::kFileDirectory) {
                // The driver's own "." and ".." are skipped: ".." has already been added when it
                // applies, and "." would only reopen the same directory.
                if (strcmp(entry->name, ".") != 0 && strcmp(entry->name, "..") != 0)
                    directoryNames.add(entry->name);
            } else if (matchWildcard(entry->name, listPattern, ignoreCase)) {
                fileNames.add(entry->name);
            }
            // Each entry is deleted as soon as its name has been copied into one of the arrays.
            delete entry;
        }
        delete iterator;
    }
    closeDirectory(&directory);
    fileNames.sort();
    directoryNames.sort();
    files->setItems(fileNames.getSize(), fileNames.getItems());
    directories->setItems(directoryNames.getSize(), directoryNames.getItems());
    // After a refill, both cursors go back to the first item.
    files->setCurrentItem(0);
    directories->setCurrentItem(0);
    return true;
}

bool FenetreFichier::showDirectory(const char* text, bool typed)
{
    // The lists are hidden while they are refilled and drawn again afterwards. Focus is noted
    // first so that it can be given back to the same list.
    bool wasShown = isShown();
    bool filesFocused = files->hasFocus();
    bool directoriesFocused = directories->hasFocus();
    if (wasShown) {
        files->hide();
        directories->hide();
    }

    char* former = currentDirectory();
    char* listPattern = nullptr;
    bool changed = false;
    bool ok = true;
    if (typed && text != nullptr && text[0] != '\0') {
        // The whole text is first tried as a directory. A text with a wildcard skips this step and
        // is always split into a directory and a pattern.
        if (!hasWildcard(text) && changeTo(text)) {
            listPattern = duplicateString("");
            changed = true;
        } else {
            ok = enterTypedPath(text, &listPattern);
            changed = ok;
        }
        // On the mount layer, when the selected drive item does not name the current root (or
        // nothing is selected), the current directory is entered again and counted as a change.
        // This lets selectCurrentRoot move the drive list to the current root.
        if (ok && roots != nullptr) {
            char* root = IO_Wrapper::getCurrentRoot();
            const char* item = roots->getItem(roots->getCurrentIndex());
            if (root != nullptr && (item == nullptr || !compareNames(item, root, false))) {
                char* directory = IO_Wrapper::getCurrentDirectory();
                ok = directory != nullptr && IO_Wrapper::changeDirectory(directory);
                changed = true;
                free(directory);
            }
            free(root);
        }
        if (ok && changed)
            selectCurrentRoot();
    } else {
        listPattern = duplicateString(pattern);
    }
    // An empty or missing pattern lists every file. Typing "src" enters it, leaves "" and lists
    // with "*", which then shows in the name line.
    if (ok && (listPattern == nullptr || listPattern[0] == '\0')) {
        free(listPattern);
        listPattern = duplicateString("*");
    }
    if (ok) {
        ok = fillLists(listPattern);
        // Back where the lists were read, so that they still tell the truth.
        if (!ok && changed && former != nullptr)
            changeTo(former);
    }

    if (wasShown) {
        files->draw();
        directories->draw();
    }
    if (filesFocused)
        giveFocusToChild(files, kFocusThisOnly);
    else if (directoriesFocused)
        giveFocusToChild(directories, kFocusThisOnly);

    if (ok) {
        nameLine->setText(listPattern);
        // A pattern holding a '/' is shown in the name line but not kept as the window's pattern.
        // On failure, neither the name line nor the pattern changes.
        if (strchr(listPattern, '/') == nullptr) {
            free(pattern);
            pattern = duplicateString(listPattern);
        }
    }
    free(listPattern);
    free(former);
    return ok;
}

bool FenetreFichier::changeDirectory(const char* path)
{
    if (!changeTo(path))
        return false;
    // The drive list follows the change first, then the lists are read again with the window's own
    // pattern.
    selectCurrentRoot();
    return showDirectory(pattern, false);
}

void FenetreFichier::showDriverError()
{
    char* text = formatEnterError(driver, nullptr);
    showErrorOver(this, text);
    free(text);
}

void FenetreFichier::handleNameEntered(Evenement* event)
{
    const char* typed = nameLine->getText();
    // Enter on an empty line lists every file of the current directory and keeps the window open.
    if (typed[0] == '\0') {
        if (!showDirectory("*", true))
            showDriverError();
        event->consume();
        return;
    }
    char* name = normalizeTypedName(typed);
    IO_Driver* caseDriver = driver != nullptr ? driver : IO_Wrapper::getCurrentDriver();
    bool ignoreCase = caseDriver != nullptr && (caseDriver->getCapabilities() & kCapNoCase) != 0;
    // A text counts as a plain file name when it has no '/', is neither "." nor "..", is not
    // absolute, is no listed directory (compared with the driver's case rule) and has no wildcard.
    // Such a text ends the window as Ok.
    bool plainName = strchr(name, '/') == nullptr && strcmp(name, "..") != 0 &&
                     strcmp(name, ".") != 0 && !isAbsolute(name) &&
                     !directories->findItem(name, ignoreCase, nullptr) && !hasWildcard(name);
    if (plainName) {
        event->setCommand(kCommandOk);
    } else if (!showDirectory(name, true)) {
        showDriverError();
        event->consume();
    } else if (nameLine->getText()[0] != '\0' && !hasWildcard(nameLine->getText())) {
        event->setCommand(kCommandOk);
    } else {
        event->consume();
    }
    free(name);
}

void FenetreFichier::handleEvent(Evenement* event)
{
    // A window without focus gets only the base handling and none of the list tracking below.
    if (!hasFocus()) {
        Fenetre::handleEvent(event);
        return;
    }
    bool filesFocused = files->hasFocus();
    bool rootsFocused = roots != nullptr && roots->hasFocus();
    // Space in the file list is consumed here and not passed on. Like any key the list handled, it
    // then copies the current file into the name line below.
    if (filesFocused && event->kind == Evenement::kKey && event->getKey() == kKeySpace)
        event->consume();
    // A left click or a double-click may move the file cursor even while the list does not have
    // focus yet.
    bool moveInFiles = filesFocused ||
                       (event->kind == Evenement::kMouse &&
                        (event->mouseButtons == kMouseButtonLeft || event->doubleClick != 0));
    if (event->kind != Evenement::kNone)
        Fenetre::handleEvent(event);
    // Leaving the roots list puts its cursor back on the current root, so the list does not show a
    // drive that was never entered.
    if (rootsFocused && !roots->hasFocus())
        resetRootItem();
    if (moveInFiles && event->kind == Evenement::kNone && files->hasFocus())
        nameLine->setText(files->getItem(files->getCurrentIndex()));
    if (event->kind != Evenement::kCommand)
        return;

    switch (event->getCommand()) {
    case kCommandOk:
    case kCommandNameEntered:
        handleNameEntered(event);
        break;
    case kCommandFileChosen:
        // Choosing a file copies it to the name line and ends the window as Ok.
        nameLine->setText(files->getItem(files->getCurrentIndex()));
        event->setCommand(kCommandOk);
        break;
    case kCommandDirectoryChosen: {
        // The item is copied first, because changing directory refills the list it came from.
        char* chosen = duplicateString(directories->getItem(directories->getCurrentIndex()));
        if (chosen == nullptr || !changeDirectory(chosen))
            showDriverError();
        free(chosen);
        event->consume();
        break;
    }
    case kCommandRootChosen: {
        char* item = duplicateString(roots->getItem(roots->getCurrentIndex()));
        char* canonical = nullptr;
        char* root = item != nullptr ? IO_Wrapper::getRootOf(item, &canonical) : nullptr;
        // An item that is not itself a root is removed from the list. The change below then
        // selects the current root, inserting it if needed.
        if (root != nullptr && !compareNames(item, root, false))
            roots->removeItem(roots->getCurrentIndex());
        if (canonical == nullptr || !changeDirectory(canonical))
            showDriverError();
        free(root);
        free(canonical);
        free(item);
        event->consume();
        break;
    }
    // Other commands, such as Cancel, Mount, Create directory and View file, stay on the event for
    // the caller.
    default:
        break;
    }
}
