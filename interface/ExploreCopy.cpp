// ExploreCopy.cpp -- the explorer's copy out (F6): one file under a name
// the user may change, or the selected entries into a chosen directory.
#include "interface/ExploreCallbacks.h"

#include <cstdlib>

#include "explore/files/CopyOperation.h"
#include "explore/files/FileViewMessages.h"
#include "explore/ScriptHooks.h"
#include "explore/windows/DirTree.h"
#include "explore/windows/FenetreExplorer.h"
#include "explore/windows/FenetreRepertoire.h"
#include "explore/windows/WindowMessages.h"
#include "filesystems/driver/Driver.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Support_Bloc.h"
#include "interface/ExploreCallbackParts.h"
#include "interface/TextInterfaceMessages.h"
#include "interface/TextUserInterface.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/StandardButtons.h"

namespace {

// Directories go with their trees.
const int kExplorerCopyOptions = kCopyRecursive;

// Whether the copy to destination may start. When it does, *onExplored
// tells that the destination lies on the explored support, whose listing
// the copy then changes.
bool mayCopyTo(Driver* driver, const char* destination, bool* onExplored)
{
    *onExplored = false;
    if (driver->readOnly && IO_Wrapper::getDriverForPath(destination, nullptr) == driver) {
        showError(messageText(msgViewReadOnlyDestination));
        return false;
    }
    // The support's answer is a text of the tables: never freed. A driver
    // without support is reached only through its own mount.
    Support_Bloc* support = Driver::supportOf(driver);
    *onExplored = (support != nullptr && support->checkFileCreation(destination) != nullptr)
                  || IO_Wrapper::getDriverForPath(destination, nullptr) == driver;
    return true;
}

// Remembers where a copy went: the destination directory, or the
// directory of a one-file destination.
void rememberCopyDirectory(FenetreExplorer* window, const char* destination, bool oneFile)
{
    if (!oneFile) {
        window->setCopyDirectory(destination);
        return;
    }
    char* directory = IO_Wrapper::splitPath(destination, nullptr, nullptr);
    if (directory != nullptr && directory[0] != '\0')
        window->setCopyDirectory(directory);
    free(directory);
}

// Copies the selected names from the shown directory to destination
// (owned, freed here): one file under the destination's name, or
// several entries into the destination directory.
void copySelection(FenetreExplorer* window, Driver* driver, char* destination, bool oneFile)
{
    StringArray names = window->getSelectedFileNames();
    char* directory = window->getCurrentDirectory();
    bool onExplored = false;
    if (directory != nullptr && names.getSize() != 0 && mayCopyTo(driver, destination, &onExplored)) {
        rememberCopyDirectory(window, destination, oneFile);
        if (oneFile)
            copyEntryOperation(driver, directory, nullptr, names[0], destination, kExplorerCopyOptions);
        else
            copyEntriesOperation(driver, directory, nullptr, names, destination, kExplorerCopyOptions);
        if (onExplored)
            window->reloadFiles();
    }
    free(directory);
    free(destination);
}

// The mount button mounts one more partition and offers its root.
void mountOneMore(FenetreRepertoire* chooser)
{
    if (scriptHooks.choosePartitionToMount == nullptr)
        return;
    int64_t number = scriptHooks.choosePartitionToMount();
    if (number < 0)
        return;
    IO_Driver* mounted = IO_Wrapper::getMountedDriver((uint32_t)number);
    unsigned capabilities = mounted != nullptr ? mounted->getCapabilities() : 0;
    char* root = IO_Wrapper::makeMountPath((uint32_t)number);
    currentUserInterface->showMountResult(root, "", (capabilities & kCapRewrite) != 0,
                                          (capabilities & kCapModify) != 0, (capabilities & kCapCreate) != 0);
    chooser->addRoot(root);
    free(root);
}

void createDirectoryIn(FenetreRepertoire* chooser)
{
    if (scriptHooks.createDirectory == nullptr)
        return;
    char* current = chooser->getTree()->getCurrentPath();
    char* made = scriptHooks.createDirectory(nullptr, current);
    if (made != nullptr)
        chooser->setDirectory(made);
    free(made);
    free(current);
}

// Returns the owned directory chosen to copy into, or null. The choice
// opens on initialPath when it is still a directory, else on the mount
// layer's current directory. The chooser makes the root it shows current;
// the current directory is put back afterwards, so that no later choice
// opens on a root (where one Enter would copy) unless the user went there.
char* chooseDestinationDirectory(const char* initialPath)
{
    TextUserInterface* ui = exploringInterface();
    ZoneEcran area = ui->getScreenArea();
    if (initialPath != nullptr && !IO_Wrapper::checkAccess(initialPath, kAccessDirectory))
        initialPath = nullptr;
    char* formerCurrent = IO_Wrapper::getCurrentDirectory();
    bool failed = false;
    FenetreRepertoire* chooser =
        new FenetreRepertoire(&failed, nullptr, initialPath, ui->getMountOffer(), true,
                              messageText(msgExploreCopyDestination),
                              messageText(msgExploreDestinationDirectory), false, new CouleursEcran(), area);
    chooser->setKeyCommand(kCommandCancel, kKeyEscape);
    ui->showWindow(chooser);
    if (failed) {
        unsigned width = (unsigned)(area.x2 - area.x1 + 1);
        char* text = IO_Wrapper::formatErrorMessage(messageText(msgUnableToEnterDirectory), nullptr, true,
                                                    width > 2 ? width - 2 : 0);
        ui->showErrorDialog(text);
        free(text);
    }

    char* destination = nullptr;
    for (;;) {
        int32_t command = chooser->runModal();
        if (command == FenetreRepertoire::kCommandMount) {
            mountOneMore(chooser);
        } else if (command == FenetreRepertoire::kCommandCreateDirectory) {
            createDirectoryIn(chooser);
        } else if (command != 0) {
            if (command == kCommandOk)
                destination = chooser->getTree()->getCurrentPath();
            break;
        }
    }
    if (destination != nullptr && !acceptsWriting(destination)) {
        free(destination);
        destination = nullptr;
    }
    ui->removeWindow(chooser);
    if (formerCurrent != nullptr)
        IO_Wrapper::changeDirectory(formerCurrent);
    free(formerCurrent);
    return destination;
}

}  // namespace

// A driver that may be written is reachable by a path while the copy runs,
// so that the destination may lie on it; the special mount goes on every
// way out.
void exploreCopyCallback(FenetreExplorer* window)
{
    Driver* driver = explorerDriver(window);
    if (driver == nullptr)
        return;
    if (window->getFilesTable()->getSelectedCount() == 0) {
        showError(messageText(msgExploreSelectSome));
        return;
    }
    BasicArray<IO_DirEntry::T_FileType, IO_DirEntry::T_FileType const> types = window->getSelectedFileTypes();
    bool reachable = !driver->readOnly;
    if (reachable)
        IO_Wrapper::mountSpecial(driver);
    bool oneFile = types.getSize() == 1 && types[0] != IO_DirEntry::kFileDirectory;
    char* destination = nullptr;
    if (oneFile) {
        StringArray names = window->getSelectedFileNames();
        if (names.getSize() == 1)
            destination = askCopyFileName(names[0]);
    } else {
        destination = chooseDestinationDirectory(window->getCopyDirectory());
    }
    if (destination != nullptr)
        copySelection(window, driver, destination, oneFile);
    if (reachable)
        IO_Wrapper::unmountSpecial(driver);
}
