// DirTree.cpp -- the directory tree: opening, closing and walking branches.
#include "explore/windows/DirTree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "explore/windows/EnterError.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/NameCompare.h"
#include "foundation/PacingClock.h"
#include "foundation/StringArray.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/MessageBoxes.h"

namespace {

// Every item but the root reads indent, marker, "- ", name; the marker is '+' for a closed branch
// with subdirectories, '-' for an open branch, and '|' or kLastLeaf for a directory with no
// subdirectories.
const char kSeparator[] = "- ";
// Marks the last child of a branch when that child has no subdirectories of its own.
const char kLastLeaf = '`';

bool isDotName(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

}  // namespace

DirTree::DirTree(int32_t command, IO_Driver* driver, bool* failed, const char* path,
                 const char* basePath, const ZoneEcran& zone, CouleursEcran* colours)
    : SimpleListe(command, nullptr, zone, colours), driver(nullptr), basePath(nullptr)
{
    setUp(driver, failed, path, basePath);
}

DirTree::DirTree(IO_Driver* driver, bool* failed, const char* path, const char* basePath,
                 const ZoneEcran& zone, CouleursEcran* colours)
    : SimpleListe(nullptr, zone, colours), driver(nullptr), basePath(nullptr)
{
    setUp(driver, failed, path, basePath);
}

DirTree::~DirTree()
{
    if (driver != nullptr)
        driver->release();
    free(basePath);
}

// With no driver nothing is shown and *failed stays false; otherwise the root is built and
// expanded, then path, when given, is walked one component at a time.
void DirTree::setUp(IO_Driver* newDriver, bool* failed, const char* path, const char* newBasePath)
{
    bool ok = true;
    if (newBasePath != nullptr)
        basePath = duplicateString(newBasePath);
    if (newDriver != nullptr) {
        driver = newDriver->acquire();
        ok = showRoot();
        if (ok && path != nullptr)
            ok = setPath(path);
    }
    if (failed != nullptr)
        *failed = !ok;
}

// Gives the offset of "- " in an item, which is its indent length plus one; it is -1 for the root
// at index 0, which has no marker, and for indexes past the end.
long DirTree::separatorOf(size_t index) const
{
    if (index == 0 || index >= items.getSize() || items[index] == nullptr)
        return -1;
    const char* found = strstr(items[index], kSeparator);
    return found != nullptr ? (long)(found - items[index]) : -1;
}

char DirTree::pathSeparator() const
{
    // Falls back to '/' while no driver is set.
    return driver != nullptr ? driver->pathSeparator() : '/';
}

bool DirTree::ignoresCase()
{
    return driver != nullptr && (driver->getCapabilities() & kCapNoCase) != 0;
}

char* DirTree::driverPathOf(const char* path)
{
    // Paths in the tree begin with the base path; drivers other than the host one receive them
    // with that many leading characters cut.
    size_t baseLength = basePath != nullptr ? strlen(basePath) : 0;
    if (basePath != nullptr && strlen(path) >= baseLength &&
        (driver == nullptr || driver->kind != kDriverHost))
        return duplicateString(path + baseLength);
    return duplicateString(path);
}

void DirTree::setMarker(size_t index, char marker)
{
    // Leaves the root, and any item whose separator is at offset 0, untouched, since they have no
    // marker character.
    long separator = separatorOf(index);
    if (separator <= 0)
        return;
    char* text = duplicateString(items[index]);
    text[separator - 1] = marker;
    setItemText(index, text);
    free(text);
}

// Builds the full path by walking back up: each earlier item with a smaller separator is an
// ancestor, so for "/", "-- usr", "   `- bin" with bin current the result is "/usr/bin"; the
// caller frees it, and it is null for an empty tree.
char* DirTree::getCurrentPath()
{
    if (items.getSize() == 0)
        return nullptr;
    long last = separatorOf(current);
    if (last < 0)
        return duplicateString(items[0]);
    char* path = duplicateString(items[current] + last + 2);
    for (size_t index = current; index-- > 0;) {
        long separator = separatorOf(index);
        char* longer;
        if (separator < 0) {
            // The root's text is prefixed with no separator added between it and the rest of the
            // path.
            longer = formatAllocated("%s%s", items[0], path);
            free(path);
            return longer;
        }
        if (separator < last) {
            longer = formatAllocated("%s%c%s", items[index] + separator + 2, pathSeparator(), path);
            free(path);
            path = longer;
            last = separator;
        }
    }
    return path;
}

bool DirTree::hasSubdirectory(const IO_DirEntry* entry, const char* directoryPath)
{
    // Drivers that keep identifiers open the entry by its identifier; the others are given a path
    // joined from the parent directory and the entry name.
    Driver* byIdentifier = keepsIdentifiers() ? dynamic_cast<Driver*>(driver) : nullptr;
    IO_Dir* probed;
    if (byIdentifier != nullptr) {
        probed = byIdentifier->openDirectoryById(entry->identifier);
    } else {
        char* path = joinPathWith(directoryPath, entry->name, true, pathSeparator());
        probed = driver->openDirectory(path);
        free(path);
    }
    // A directory that cannot be looked into may still be entered.
    if (probed == nullptr)
        return true;
    bool found = false;
    IO_DirIterator* iterator = probed->openIterator();
    if (iterator != nullptr) {
        // Stops before asking for the next entry: one taken after the
        // answer is known would be left undeleted.
        IO_DirEntry* child;
        while (!found && (child = iterator->next()) != nullptr) {
            found = child->type == IO_DirEntry::kFileDirectory && !isDotName(child->name);
            delete child;
        }
        delete iterator;
    }
    driver->closeDirectory(&probed);
    return found;
}

// Inserts each subdirectory of directory below current at current+1 plus its rank among the names
// read so far, so siblings end up sorted whatever order they arrive in; identifiers stay parallel
// to items, and the result is how many were inserted.
size_t DirTree::insertChildren(IO_Dir* directory, const char* indent, const char* directoryPath)
{
    bool identified = keepsIdentifiers();
    StringArray names;
    IO_DirIterator* iterator = directory->openIterator();
    if (iterator == nullptr)
        return 0;
    // Every entry is deleted once it has been read, whether it is kept or not.
    for (IO_DirEntry* entry = iterator->next(); entry != nullptr; entry = iterator->next()) {
        if (entry->type == IO_DirEntry::kFileDirectory && !isDotName(entry->name)) {
            char marker = hasSubdirectory(entry, directoryPath) ? '+' : '|';
            size_t position = names.insertPosition(entry->name);
            names.insert(entry->name, position);
            char* text = formatAllocated("%s%c- %s", indent, marker, entry->name);
            size_t index = current + 1 + position;
            insertItem(index, text);
            free(text);
            if (identified)
                identifiers.insert(entry->identifier, index);
        }
        delete entry;
    }
    delete iterator;
    return names.getSize();
}

bool DirTree::expandCurrent()
{
    // Acts only on the root while it has no children, or on a '+' item; anything else is already
    // open or has nothing to open, and counts as success.
    if (items.getSize() == 0 || driver == nullptr)
        return true;
    long separator = separatorOf(current);
    char* indent;
    if (separator < 0) {
        if (items.getSize() > 1)
            return true;
        indent = duplicateString("");
    } else {
        if (separator == 0 || items[current][separator - 1] != '+')
            return true;
        // The connector continues the parent's line down to a later
        // sibling of the parent, or whatever line crosses below it.
        char connector = ' ';
        long next = separatorOf(current + 1);
        // For "+- usr" followed by its sibling "+- var", the children get the indent "|  "; for a
        // last sibling they get "   ".
        if (next == separator)
            connector = '|';
        else if (next > separator)
            connector = items[current + 1][separator - 1];
        // The indent keeps the current item's own indent, and its marker and "- " become the
        // connector and blanks, so children sit three columns deeper.
        indent = duplicateString(items[current]);
        indent[separator - 1] = connector;
        indent[separator] = ' ';
        indent[separator + 1] = ' ';
        indent[separator + 2] = '\0';
    }

    // The list is hidden while items change and is redrawn afterwards only if it was shown.
    bool wasShown = isShown();
    if (wasShown)
        hide();
    char* path = getCurrentPath();
    char* directoryPath = driverPathOf(path);
    free(path);
    Driver* byIdentifier = keepsIdentifiers() ? dynamic_cast<Driver*>(driver) : nullptr;
    IO_Dir* directory;
    if (byIdentifier != nullptr)
        directory = byIdentifier->openDirectoryById(identifiers[current]);
    else
        directory = driver->openDirectory(directoryPath);
    bool ok = directory != nullptr;
    if (ok) {
        size_t inserted = insertChildren(directory, indent, directoryPath);
        driver->closeDirectory(&directory);
        // The last inserted child sits at current + inserted; its marker follows the indent, and
        // only a '|' becomes kLastLeaf, so a last child with '+' keeps it.
        if (inserted > 0 && items[current + inserted][strlen(indent)] == '|')
            setMarker(current + inserted, kLastLeaf);
        // The item becomes '-' even when no subdirectories were found; on failure it keeps '+'.
        if (separator >= 0)
            setMarker(current, '-');
    }
    free(directoryPath);
    free(indent);
    if (wasShown)
        draw();
    return ok;
}

void DirTree::collapseCurrent()
{
    // Only an open '-' item collapses.
    long separator = separatorOf(current);
    if (separator <= 0 || items[current][separator - 1] != '-')
        return;
    bool identified = keepsIdentifiers();
    bool wasShown = isShown();
    if (wasShown)
        hide();
    // Descendants directly follow their parent and have deeper separators, so removing until a
    // shallower or equal item appears removes exactly the branch; identifiers are removed
    // alongside to stay aligned.
    while (separatorOf(current + 1) > separator) {
        removeItem(current + 1);
        if (identified)
            identifiers.remove(current + 1);
    }
    setMarker(current, '+');
    if (wasShown)
        draw();
}

void DirTree::gotoParent()
{
    long separator = separatorOf(current);
    if (separator < 0)
        return;
    size_t index = current;
    // Skips back over siblings and their open branches; the item just before them is the parent,
    // which is the root for a top-level directory. The root itself stays current.
    while (index > 0 && separatorOf(index - 1) >= separator)
        --index;
    setCurrentItem(index > 0 ? index - 1 : 0);
}

bool DirTree::enterDirectory(const char* name)
{
    if (strcmp(name, "..") == 0) {
        gotoParent();
        return true;
    }
    // Expanding an item that is already open does nothing, so its children are already present for
    // the search below.
    if (!expandCurrent())
        return false;
    if (driver == nullptr || items.getSize() == 0)
        return false;
    long separator = separatorOf(current);
    long childSeparator;
    if (separator < 0) {
        // Children of the root have a separator of 1, while deeper children sit 3 columns past
        // their parent's separator.
        childSeparator = 1;
    } else if (separator > 0 && items[current][separator - 1] == '-') {
        childSeparator = separator + 3;
    } else {
        // A directory without subdirectories: nowhere to go.
        return true;
    }
    bool ignoreCase = ignoresCase();
    for (size_t index = current + 1; index < items.getSize(); ++index) {
        long child = separatorOf(index);
        // The first item that is not deeper than the current one ends its branch.
        if (child <= separator)
            break;
        if (child == childSeparator && compareNames(items[index] + child + 2, name, ignoreCase)) {
            setCurrentItem(index);
            return true;
        }
    }
    // A name not found among the direct children sets ENOTDIR on the driver for showEnterError to
    // report.
    driver->errorCode = ENOTDIR;
    return false;
}

void DirTree::clearTree()
{
    // identifiers are cleared together with the items, keeping the two aligned.
    identifiers.removeAll();
    setItems(0, nullptr);
}

bool DirTree::showRoot()
{
    if (driver == nullptr)
        return true;
    // The root item shows the base path joined with an empty name, or "/" when there is no base
    // path; callers clear the tree first, as the root is inserted at index 0.
    char* root = basePath != nullptr ? joinPathWith(basePath, "", false, pathSeparator())
                                     : duplicateString("/");
    insertItem(0, root);
    free(root);
    setCurrentItem(0);
    // identifiers[0] belongs to the driver's "/" directory, matching the root item; if "/" cannot
    // be opened, the root is left without children and the result is false.
    if ((driver->getCapabilities() & kCapDirectoryIdentifiers) != 0) {
        IO_Dir* directory = driver->openDirectory("/");
        if (directory == nullptr)
            return false;
        identifiers.add(directory->getIdentifier());
        driver->closeDirectory(&directory);
    }
    return expandCurrent();
}

bool DirTree::setPath(const char* path)
{
    bool wasShown = isShown();
    if (wasShown)
        hide();
    char* ownedPath = nullptr;
    if (path == nullptr || path[0] == '\0') {
        // An empty or null path means the driver's current directory, freed at the end.
        ownedPath = driver != nullptr ? driver->getCurrentDirectory() : nullptr;
        path = ownedPath;
    }
    bool ok = path != nullptr && path[0] != '\0';
    if (!ok)
        clearTree();
    if (ok) {
        // The tree is always rebuilt from the root before the path is walked.
        clearTree();
        ok = showRoot();
    }
    if (ok) {
        // The host's paths may take '/' too where its own separator is
        // another.
        const char separators[] = { '/', pathSeparator(), '\0' };
        const char* rest = strpbrk(path, separators);
        if (items.getSize() > 0) {
            // The root's own text, without its final separator, begins the
            // path only when a separator or the end follows it there.
            size_t length = strlen(items[0]);
            while (length > 1 && strchr(separators, items[0][length - 1]) != nullptr)
                --length;
            // A root of "/" and the path "/usr" leave rest at "usr"; a root of "/home/" and the
            // path "/home/x" leave rest at "/x"; a path that does not begin with the root starts
            // after its first separator, and the text before that separator is skipped.
            if (strncmp(path, items[0], length) == 0 &&
                (path[length] == '\0' || strchr(separators, path[length]) != nullptr ||
                 strchr(separators, items[0][length - 1]) != nullptr))
                rest = path + length;
        }
        // Each component is entered in turn; the first one that fails stops the walk, leaving the
        // deepest directory reached as current and a false result.
        while (ok && rest != nullptr && *rest != '\0') {
            rest += strspn(rest, separators);
            size_t length = strcspn(rest, separators);
            if (length == 0)
                break;
            char* name = (char*)allocMemory(length + 1);
            memcpy(name, rest, length);
            name[length] = '\0';
            ok = enterDirectory(name);
            free(name);
            rest += length;
        }
    }
    free(ownedPath);
    if (wasShown)
        draw();
    return ok;
}

bool DirTree::setDriverAndPath(IO_Driver* newDriver, const char* newBasePath)
{
    // Base paths are compared case-sensitively.
    bool sameBase = (basePath == nullptr && newBasePath == nullptr) ||
                    (basePath != nullptr && newBasePath != nullptr &&
                     compareNames(basePath, newBasePath, false));
    bool sameDriver = newDriver == driver;
    // An unchanged driver and base keep the tree as it is; any change rebuilds only the root and
    // its first level, and the earlier path is not walked again.
    if (sameDriver && sameBase)
        return true;
    bool wasShown = isShown();
    if (wasShown)
        hide();
    // The old driver is released before the new one is acquired, and clearTree runs while no base
    // path is set.
    if (!sameDriver && driver != nullptr)
        driver->release();
    if (!sameBase) {
        free(basePath);
        basePath = nullptr;
    }
    if (!sameDriver)
        driver = nullptr;
    clearTree();
    if (!sameBase && newBasePath != nullptr)
        basePath = duplicateString(newBasePath);
    if (!sameDriver && newDriver != nullptr)
        driver = newDriver->acquire();
    bool ok = showRoot();
    if (wasShown)
        draw();
    return ok;
}

void DirTree::showEnterError()
{
    if (driver == nullptr)
        return;
    // Focus is given up while the error box shows and is taken back afterwards.
    char* text = formatEnterError(driver, nullptr);
    loseFocus();
    showErrorBox(text);
    takeFocus(kFocusThisOnly);
    free(text);
}

void DirTree::toggleCurrent(char marker)
{
    // '+' expands and reports a failure to enter the directory; any other marker collapses, and
    // both do nothing when the current item's marker does not fit.
    if (marker == '+') {
        if (!expandCurrent())
            showEnterError();
    } else {
        collapseCurrent();
    }
}

void DirTree::handleEvent(Evenement* event)
{
    if (!hasFocus())
        return;
    // '+' and '-' keys act on the current item whatever its marker; expandCurrent and
    // collapseCurrent check the marker themselves.
    if (event->kind == Evenement::kKey && (event->key == '+' || event->key == '-')) {
        toggleCurrent((char)event->key);
        event->consume();
        return;
    }
    if (event->kind == Evenement::kKey || event->kind == Evenement::kMouse)
        SimpleListe::handleEvent(event);
}

void DirTree::handleContentMouse(Evenement* event)
{
    int column;
    int line;
    event->getMousePosition(&column, &line);
    ZoneEcran area = getScreenZone();
    // A click counts as on an item only if its row is at or below the top of the area and maps to
    // an existing item after vertical scrolling.
    bool onItem = line >= area.y1 &&
                  (uintptr_t)(line - area.y1) + firstShownLine() < items.getSize();
    if (event->kind != Evenement::kMouse || event->mouseButtons != kMouseButtonLeft ||
        event->doubleClick != 0 || !onItem) {
        Liste::handleContentMouse(event);
        return;
    }
    size_t index = firstShownLine() + (size_t)(line - area.y1);
    // The base handler runs first in every case; toggleCurrent then acts on the current item, not
    // on index directly.
    Liste::handleContentMouse(event);
    long separator = separatorOf(index);
    if (separator <= 0)
        return;
    // The marker column allows for horizontal scrolling: with a separator of 4 and no scroll, it
    // is column 3 of the area.
    long markerColumn = separator - 1 - (long)firstShownColumn();
    char marker = items[index][separator - 1];
    if (column - area.x1 != markerColumn || (marker != '+' && marker != '-'))
        return;
    toggleCurrent(marker);
    // After a toggle, the code pauses for kMouseRepeatPauseMilliseconds.
    pacingClock()->sleepMilliseconds(kMouseRepeatPauseMilliseconds);
}
