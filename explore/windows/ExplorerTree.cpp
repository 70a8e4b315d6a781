// ExplorerTree.cpp -- the explorer's tree, which keeps the index of the
// item whose directory the files table shows.
#include "explore/windows/FenetreExplorer.h"

#include "tui/screen/ScreenConstants.h"

// Shows only the root at first, with no base path, and shownIndex starts on that root.
FenetreExplorer::DirTreeFenetreExplorer::DirTreeFenetreExplorer(FenetreExplorer* treeOwner, int32_t treeCommand,
                                                                 IO_Driver* treeDriver, bool* failed,
                                                                 const ZoneEcran& treeZone,
                                                                 CouleursEcran* treeColours)
    : DirTree(treeCommand, treeDriver, failed, nullptr, nullptr, treeZone, treeColours), owner(treeOwner),
      shownIndex(0)
{
}

void FenetreExplorer::DirTreeFenetreExplorer::returnToShown()
{
    // Moves the cursor back to the item the files table lists, unless that index has fallen
    // outside the tree.
    if (shownIndex != current && shownIndex < items.getSize())
        setCurrentItem(shownIndex);
}

void FenetreExplorer::DirTreeFenetreExplorer::loseFocus()
{
    returnToShown();
    DirTree::loseFocus();
}

void FenetreExplorer::DirTreeFenetreExplorer::handleEvent(Evenement* event)
{
    // Space issues the tree's command just as Enter does. Whatever issued it, the item that is
    // current after handling becomes the shown one.
    if (hasFocus() && command != 0 && event->kind == Evenement::kKey && event->getKey() == kKeySpace)
        event->setCommand(command);
    DirTree::handleEvent(event);
    if (event->kind == Evenement::kCommand && command != 0 && event->getCommand() == command)
        shownIndex = current;
}

void FenetreExplorer::DirTreeFenetreExplorer::gotoParent()
{
    DirTree::gotoParent();
    // Each navigation makes the item it ends on the shown one. enterDirectory and setPath below do
    // this whether or not they succeed.
    shownIndex = current;
}

bool FenetreExplorer::DirTreeFenetreExplorer::enterDirectory(const char* name)
{
    bool ok = DirTree::enterDirectory(name);
    shownIndex = current;
    return ok;
}

bool FenetreExplorer::DirTreeFenetreExplorer::setPath(const char* path)
{
    bool ok = DirTree::setPath(path);
    shownIndex = current;
    return ok;
}

void FenetreExplorer::DirTreeFenetreExplorer::insertItem(size_t index, const char* text)
{
    // Whether the index lay within the tree is checked before inserting. An item inserted at or
    // above the shown one pushes the shown one down by one, and an append past the end leaves it
    // alone.
    bool within = index < items.getSize();
    DirTree::insertItem(index, text);
    if (within && index <= shownIndex)
        ++shownIndex;
}

void FenetreExplorer::DirTreeFenetreExplorer::removeItem(size_t index)
{
    bool within = index < items.getSize();
    DirTree::removeItem(index);
    if (!within)
        return;
    // Removing an item above the shown one moves the shown one up by one.
    if (index < shownIndex) {
        --shownIndex;
    } else if (index == shownIndex) {
        // The shown directory left the tree (its branch was closed): the
        // item before it, on the way up to that branch, takes its place.
        shownIndex = index > 0 ? index - 1 : 0;
        setCurrentItem(shownIndex);
        // The table is refilled at once, so it never lists a directory that has left the tree.
        owner->fillFiles();
    }
}

void FenetreExplorer::DirTreeFenetreExplorer::setItems(size_t count, const char* const* texts)
{
    DirTree::setItems(count, texts);
    // A new list of items resets the shown item to the root and refills the table from it.
    shownIndex = 0;
    owner->fillFiles();
}
