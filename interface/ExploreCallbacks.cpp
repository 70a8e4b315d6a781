// ExploreCallbacks.cpp -- the explorer window's help, view, edit, copy-in,
// make-directory and delete keys, and the file question of the copies.
#include "interface/ExploreCallbacks.h"

#include <cstdlib>

#include "explore/files/CopyOperation.h"
#include "explore/files/FileView.h"
#include "explore/files/FileViewMessages.h"
#include "explore/files/RemoveOperation.h"
#include "explore/ScriptHooks.h"
#include "explore/windows/FenetreExplorer.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "interface/ExploreCallbackParts.h"
#include "interface/TextInterfaceMessages.h"
#include "interface/TextUserInterface.h"
#include "tui/widgets/ArrayMultiListe.h"

namespace {

// The entries go with their trees; each removal is asked for, and every
// entry removed is reported.
const int kExplorerRemoveOptions = kRemoveRecursive | kRemoveVerbose;

// One routine for F4 and F5: the file window takes the explorer's place.
void viewOrEdit(FenetreExplorer* window, bool editable)
{
    // A null driver means the window shows something other than a filesystem, so the key does
    // nothing and shows nothing.
    Driver* driver = explorerDriver(window);
    if (driver == nullptr)
        return;
    // Viewing and editing take exactly one entry; no selection or several selected entries only
    // show the error.
    if (window->getFilesTable()->getSelectedCount() != 1) {
        showError(messageText(msgExploreSelectOne));
        return;
    }
    StringArray names = window->getSelectedFileNames();
    // The directory is owned, so every way out from here frees it.
    char* directory = window->getCurrentDirectory();
    // This also covers a selection count that disagrees with the list of names.
    if (directory == nullptr || names.getSize() != 1) {
        free(directory);
        return;
    }
    // The file window gets the explorer's rectangle in the screen group's coordinates, so it
    // appears where the explorer is.
    ZoneEcran zone = exploringInterface()->zoneInScreenArea(window);
    // The listing is read again only when the view or edit reports a change.
    if (viewOrEditFile(driver, IO_Wrapper::getMountValue(driver), directory, names[0], editable, zone))
        window->reloadFiles();
    free(directory);
}

}  // namespace

Driver* explorerDriver(FenetreExplorer* window)
{
    // The cast gives null when the window's driver is not a filesystem Driver.
    return dynamic_cast<Driver*>(window->getDriver());
}

TextUserInterface* exploringInterface()
{
    // The cast holds only under the full-screen interface, the one that runs the explorer.
    return static_cast<TextUserInterface*>(currentUserInterface);
}

bool refuseReadOnlyDriver(const Driver* driver)
{
    if (!driver->readOnly)
        return false;
    showError(messageText(msgViewReadOnlyDestination));
    return true;
}

bool acceptsWriting(const char* path)
{
    // A path with no driver is refused like one whose driver lacks the writing capability.
    IO_Driver* driver = IO_Wrapper::getDriverForPath(path, nullptr);
    if (driver != nullptr && (driver->getCapabilities() & kCapWriting) != 0)
        return true;
    showError(messageText(msgViewReadOnlyDestination));
    return false;
}

void exploreHelpCallback(FenetreExplorer*)
{
    currentUserInterface->showHelp(messageText(msgExploreHelp));
}

void exploreViewCallback(FenetreExplorer* window)
{
    viewOrEdit(window, false);
}

void exploreEditCallback(FenetreExplorer* window)
{
    viewOrEdit(window, true);
}

char* askCopyFileName(const char* name)
{
    UserInterface* ui = currentUserInterface;
    char* initialPath = nullptr;
    const char* title = messageText(msgExploreFileToCopy);
    // With a name, the proposal is that name made absolute, and the title asks for a destination
    // instead of a source.
    if (name != nullptr) {
        initialPath = duplicateString(name);
        IO_Wrapper::makeAbsolutePath(&initialPath);
        title = messageText(msgExploreCopyDestination);
    }
    // The choice offers mounting only when the interface does.
    MountCallback mount = ui->getMountOffer() ? scriptHooks.mountPartition : nullptr;
    ui->openFileChoice(title, nullptr, nullptr, nullptr, nullptr, initialPath, 0, nullptr, nullptr, nullptr,
                       mount, scriptHooks.createDirectory, nullptr, nullptr);
    char* path = ui->getFileChoice(nullptr, false, nullptr);
    // The answer is taken before the choice closes; initialPath is freed only after both.
    ui->closeFileChoice();
    free(initialPath);
    // Only a destination is checked for writing; a source path passes as chosen. A refused path is
    // freed and null returned.
    if (path != nullptr && name != nullptr && !acceptsWriting(path)) {
        free(path);
        path = nullptr;
    }
    return path;
}

// The mount layer reaches the explored driver by a path only while the
// copy runs: the special mount goes on every way out.
void exploreAddCallback(FenetreExplorer* window)
{
    Driver* driver = explorerDriver(window);
    if (driver == nullptr || refuseReadOnlyDriver(driver))
        return;
    // After this mount no path returns early, so the unmount below always runs.
    IO_Wrapper::mountSpecial(driver);
    char* source = askCopyFileName(nullptr);
    if (source != nullptr) {
        char* directory = window->getCurrentDirectory();
        if (directory != nullptr) {
            copyFileOperation(source, driver, directory, 0);
            // The listing is read again whatever the copy's outcome.
            window->reloadFiles();
        }
        free(directory);
        free(source);
    }
    IO_Wrapper::unmountSpecial(driver);
}

void exploreMakeDirectoryCallback(FenetreExplorer* window)
{
    Driver* driver = explorerDriver(window);
    // Without a directory hook the key does nothing and shows nothing.
    if (driver == nullptr || refuseReadOnlyDriver(driver) || scriptHooks.createDirectory == nullptr)
        return;
    char* directory = window->getCurrentDirectory();
    // The hook returns the owned path of the new directory, or null when none was made.
    char* made = scriptHooks.createDirectory(driver, directory);
    if (made != nullptr)
        window->reloadFiles();
    free(made);
    free(directory);
}

void exploreDeleteCallback(FenetreExplorer* window)
{
    Driver* driver = explorerDriver(window);
    if (driver == nullptr || refuseReadOnlyDriver(driver))
        return;
    // Deletion takes any number of entries, but at least one.
    if (window->getFilesTable()->getSelectedCount() == 0) {
        showError(messageText(msgExploreSelectSome));
        return;
    }
    StringArray names = window->getSelectedFileNames();
    char* directory = window->getCurrentDirectory();
    if (directory == nullptr)
        return;
    // The removal is recursive and verbose, as kExplorerRemoveOptions sets.
    removeEntriesOperation(driver, directory, nullptr, names, kExplorerRemoveOptions);
    window->reloadFiles();
    free(directory);
}
