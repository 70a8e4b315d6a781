// ActionMenu.cpp -- the action menu.
#include "program/run/ActionMenu.h"

#include <cstdlib>

#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/HostFamily.h"
#include "imaging/io/IO_Wrapper.h"
#include "program/base/ActionNumbers.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"
#include "program/run/OptionsOrMarkerLoad.h"

namespace {

// Rows in the order they are shown; the load row carries action 0 and stays last.
const struct
{
    ProgramMessage text;
    int action;
} kMenu[] = {
    { msgMenuSave, 1 },
    { msgMenuRestore, 2 },
    { msgMenuCopy, 3 },
    { msgMenuCheck, 4 },
    { msgMenuCopyBackup, 5 },
    { msgMenuRegistry, 6 },
    { msgMenuBootConfiguration, 7 },
    { msgMenuFixBootSector, 8 },
    { msgMenuUseBootSectorCopy, 9 },
    { msgMenuBootsectDos, 10 },
    { msgMenuResetBadSectors, 11 },
    { msgMenuExplorePartition, 12 },
    { msgMenuExploreBackup, 13 },
    { msgMenuBootPartition, 14 },
    { msgMenuSimulate, 15 },
    { msgMenuDriverInformation, 16 },
    { msgMenuNtfsFiles, 17 },
    { msgMenuMarkerFiles, 18 },
    { msgMenuLoadOptions, 0 },
};

// Actions 1-14, 17 and 18: the resident driver's two actions are not
// offered in this build. 17 only where the system has what it needs.
const unsigned kMenuMask = 0x67FFE;
const int kNtfsFilesAction = 17;

}  // namespace

// A number with no row gives an empty text rather than null, so callers can format it directly.
const char* actionMenuText(int action)
{
    for (const auto& row : kMenu)
        if (row.action == action)
            return messageText(row.text);
    return "";
}

size_t shownMenuActions(const char* optionsFile, const char* partitionMarker,
                        const char* deviceMarker, const char* driveMarker, int* rows)
{
    size_t count = 0;
    for (const auto& row : kMenu) {
        bool shown;
        // Each row is shown by one of three rules: the load row while any name is missing, action
        // 17 by the system test, and every other row by its bit in kMenuMask. For example 0x67FFE
        // >> 6 is odd, so action 6 is shown, while 0x67FFE >> 15 is 0xC, which is even, so action
        // 15 is hidden.
        if (row.action == kActionOptionsFile)
            shown = optionsFile == nullptr || (partitionMarker == nullptr && deviceMarker == nullptr)
                    || driveMarker == nullptr;
        else if (row.action == kNtfsFilesAction)
            shown = ntfsFilesActionOffered();
        else
            shown = (kMenuMask >> row.action & 1) != 0;
        if (shown)
            rows[count++] = row.action;
    }
    return count;
}

int chooseAction(char** optionsFile, char** partitionMarker, char** deviceMarker,
                 char** driveMarker)
{
    UserInterface* ui = currentUserInterface;
    for (;;) {
        // Room for every row of kMenu; the rows are rebuilt on each pass, so a name set through
        // the load row can hide that row on the next pass.
        int actions[sizeof(kMenu) / sizeof(kMenu[0])];
        size_t count =
            shownMenuActions(*optionsFile, *partitionMarker, *deviceMarker, *driveMarker, actions);
        StringArray lines;
        for (size_t i = 0; i < count; ++i)
            lines.add(actionMenuText(actions[i]));

        ui->openListChoice(messageText(msgMenuTitle), messageText(msgMenuQuestion), lines, false,
                           false, messageText(helpActionMenu));
        long chosen = ui->getListChoice(nullptr, nullptr);
        ui->closeListChoice();
        // A valid index that names an action ends the loop; a negative answer shows the menu
        // again; any other answer, the load row included, goes on to the load choice.
        if (chosen >= 0 && (size_t)chosen < count && actions[chosen] != 0)
            return actions[chosen];
        if (chosen < 0)
            continue;
        IO_File* file = nullptr;
        loadOptionsOrMarkerFile(optionsFile, partitionMarker, deviceMarker, driveMarker, &file);
        // Only the options-file row opens a file; a marker name, or a cancel, leaves file null and
        // just redraws the menu.
        if (file == nullptr)
            continue;
        // A file that cannot be read is reported and forgotten; the menu
        // comes back either way.
        OptionsFull* options = optionsAs<OptionsFull>();
        // Without full options the file is closed here unread; in both failure cases the name is
        // freed, so the load row is offered again.
        if (options == nullptr)
            IO_Wrapper::closeFile(&file);
        if (options == nullptr || !options->readOptionsFile(*optionsFile, file, false)) {
            free(*optionsFile);
            *optionsFile = nullptr;
        }
    }
}
