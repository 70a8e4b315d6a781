// OptionsOrMarkerLoad.cpp -- naming an options or marker file from the menu.
#include "program/run/OptionsOrMarkerLoad.h"

#include <cstdlib>

#include "foundation/JoinPath.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "imaging/io/IoCodes.h"
#include "program/backupset/BackupSetFile.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/base/ProgramMessages.h"

namespace {

// Indexed by LoadRow, not by position in the offered list; chooseRow maps each list line back
// through rows.
const ProgramMessage kRowTexts[kLoadRowCount] = {
    msgLoadRowOptions, msgLoadRowPartition, msgLoadRowDevice, msgLoadRowDrive,
};

// The marker prompts, by row; the options-file row has none.
const ProgramMessage kMarkerPrompts[kLoadRowCount] = {
    msgLoadRowOptions, msgLoadPartitionPrompt, msgLoadDevicePrompt, msgLoadDrivePrompt,
};

// The chosen row, or -1 when the user cancelled.
int chooseRow(const LoadRow* rows, size_t count)
{
    // A lone missing row is taken without showing a list, so there is nothing to cancel at this
    // point.
    if (count == 1)
        return rows[0];
    StringArray lines;
    for (size_t i = 0; i < count; ++i)
        lines.add(messageText(kRowTexts[rows[i]]));
    UserInterface* ui = currentUserInterface;
    ui->openListChoice(messageText(msgLoadTypeTitle), messageText(msgLoadTypeText), lines, true,
                       false, nullptr);
    bool cancelled = false;
    long chosen = ui->getListChoice(&cancelled, nullptr);
    ui->closeListChoice();
    // A cancel or an index outside the list gives -1, which the caller's switch ignores.
    if (cancelled || chosen < 0 || (size_t)chosen >= count)
        return -1;
    return rows[chosen];
}

void askMarkerName(LoadRow row, char** name)
{
    UserInterface* ui = currentUserInterface;
    ui->openStringInput(messageText(msgLoadMarkerTitle), messageText(kMarkerPrompts[row]),
                        nullptr);
    const char* typed = ui->getStringInput(false);
    // Names are relative to the root of the filesystem that holds them.
    char* marker = typed != nullptr ? joinPath("", typed, true) : nullptr;
    ui->closeStringInput();
    // When no text comes back, the existing name is kept; the old name is freed only after its
    // replacement has been built.
    if (marker == nullptr)
        return;
    free(*name);
    *name = marker;
}

void askOptionsFile(char** optionsFile, IO_File** file)
{
    // The mount call-back is passed only when the interface offers mounting; the text-file
    // call-back is passed every time.
    UserInterface* ui = currentUserInterface;
    // No drive list: an options file is chosen by its path alone.
    ui->openFileChoice(messageText(msgOfferTitle), nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                       nullptr, nullptr, nullptr,
                       ui->getMountOffer() ? mountPartitionCallback : nullptr, nullptr,
                       showTextFileCallback, nullptr);
    char* name = openBackupSetFile(false, nullptr, kOpenRead, false, nullptr, nullptr, -1, file);
    ui->closeFileChoice();
    // No name chosen leaves *optionsFile as it was; a chosen name replaces the old one and frees
    // it.
    if (name == nullptr)
        return;
    free(*optionsFile);
    *optionsFile = name;
}

}  // namespace

// Rows come in LoadRow order, at most four. For example, with only the drive marker missing rows
// is {3} and count is 1; with nothing given, rows is {0, 1, 2, 3} and count is 4.
size_t missingLoadRows(const char* optionsFile, const char* partitionMarker,
                       const char* deviceMarker, const char* driveMarker, LoadRow* rows)
{
    size_t count = 0;
    if (optionsFile == nullptr)
        rows[count++] = kLoadOptionsFile;
    if (partitionMarker == nullptr && deviceMarker == nullptr) {
        rows[count++] = kLoadPartitionMarker;
        rows[count++] = kLoadDeviceMarker;
    }
    if (driveMarker == nullptr)
        rows[count++] = kLoadDriveMarker;
    return count;
}

void loadOptionsOrMarkerFile(char** optionsFile, char** partitionMarker, char** deviceMarker,
                             char** driveMarker, IO_File** file)
{
    *file = nullptr;
    LoadRow rows[kLoadRowCount];
    size_t count = missingLoadRows(*optionsFile, *partitionMarker, *deviceMarker, *driveMarker,
                                   rows);
    // missingLoadRows tests the same names as the load-row rule of shownMenuActions, so this early
    // return means every name is already given.
    if (count == 0)
        return;
    // The default also covers -1 from a cancelled choice, in which case nothing is set.
    switch (chooseRow(rows, count)) {
    case kLoadOptionsFile:
        askOptionsFile(optionsFile, file);
        break;
    case kLoadPartitionMarker:
        askMarkerName(kLoadPartitionMarker, partitionMarker);
        break;
    case kLoadDeviceMarker:
        askMarkerName(kLoadDeviceMarker, deviceMarker);
        break;
    case kLoadDriveMarker:
        askMarkerName(kLoadDriveMarker, driveMarker);
        break;
    default:
        break;
    }
}
