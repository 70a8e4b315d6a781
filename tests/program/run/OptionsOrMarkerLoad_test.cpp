// Naming an options file from the menu: its file choice shows no drive
// list, and a cancelled choice sets nothing.
#include "program/run/OptionsOrMarkerLoad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/Allocation.h"
#include "foundation/UserInterface.h"
#include "support/ScriptedUserInterface.h"

TEST(OptionsOrMarkerLoad, OptionsFileChoiceHasNoDriveList)
{
    ScriptedUserInterface ui;
    UserInterface* former = currentUserInterface;
    currentUserInterface = &ui;
    char* optionsFile = nullptr;
    char* partitionMarker = duplicateString("/P.MRK");
    char* deviceMarker = nullptr;
    char* driveMarker = duplicateString("/D.MRK");
    IO_File* file = nullptr;
    ui.queueAnswer(false);   // no partition to mount
    ui.queueText(nullptr);   // the file choice cancelled
    loadOptionsOrMarkerFile(&optionsFile, &partitionMarker, &deviceMarker, &driveMarker, &file);
    currentUserInterface = former;
    EXPECT_EQ(std::vector<bool>{ false }, ui.fileChoiceInformation);
    EXPECT_EQ(nullptr, optionsFile);
    EXPECT_EQ(nullptr, file);
    free(partitionMarker);
    free(driveMarker);
}
