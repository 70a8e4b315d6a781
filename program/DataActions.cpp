// DataActions.cpp -- the flows of the data actions.
#include "program/DataActions.h"

#include <cstring>

#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "imaging/backup/Support_Octet.h"
#include "imaging/streams/Flux_Bloc.h"
#include "imaging/streams/Flux_Octet.h"
#include "linux/PowerControl.h"
#include "program/ActionDispatch.h"
#include "program/BackupFilesExist.h"
#include "program/BackupInput.h"
#include "program/BackupOutput.h"
#include "program/BackupSetState.h"
#include "program/CopyStreams.h"
#include "program/DriverInformation.h"
#include "program/ElementChoice.h"
#include "program/ElementHeader.h"
#include "program/NtfsFiles.h"
#include "program/OptionsFileOffer.h"
#include "program/OptionsFull.h"
#include "program/ProgramHelpTexts.h"
#include "program/ProgramMessages.h"
#include "program/RunState.h"
#include "program/SimulatedElement.h"

// Shared by every action and by the functions they call; each action zeroes both first, so nothing
// carries over from an earlier run or a retried choice.
EnTete::T_Header elementHeader;
EnTete::T_RestoreLimits elementRecord;

namespace {

OptionsFull* fullOptions()
{
    // Null when the current options are not the full kind; every use below checks for that.
    return dynamic_cast<OptionsFull*>(currentOptions);
}

void zeroElementHeader()
{
    memset(&elementHeader, 0, sizeof(elementHeader));
    memset(&elementRecord, 0, sizeof(elementRecord));
}

// The main copy pass: the exit handler tells what an interruption leaves.
bool runCopy(ProgramMessage title, bool measureSource)
{
    // Set to 1 before the copy and to 2 after it returns, so a run that stops inside copyStreams
    // leaves it at 1.
    operationState = 1;
    bool success = copyStreams(messageText(title), measureSource);
    operationState = 2;
    return success;
}

void releaseStreams()
{
    // Both are deleted and nulled, so a retry or a later release never deletes the same object
    // twice; deleting null does nothing.
    delete destinationStream;
    destinationStream = nullptr;
    delete sourceStream;
    sourceStream = nullptr;
}

void checkFilesWhenAsked(Flux_Octet* backup)
{
    OptionsFull* options = fullOptions();
    if (options != nullptr && options->getCheckFilesExist())
        checkBackupFilesExist(backup);
}

// Hands the header to the byte support of the set being written.
void giveHeaderToOutput(Flux_Octet* output)
{
    // The output fills the header first; its byte support then takes that header and record.
    output->fillHeader(&elementHeader, &elementRecord);
    output->getSupport()->setHeader(&elementHeader, &elementRecord);
}

// The question of action 5 for a backup of all sectors, or null when the
// backup holds nothing to extract.
const char* extractionQuestion(const EnTete::T_Header& header)
{
    // Support types past kLastSupport give no question.
    if (header.supportType > EnTete::kLastSupport)
        return nullptr;
    switch (header.filesystemType) {
    case EnTete::kTypeMbr:
    case EnTete::kTypeFirstSectors:
        return messageText(msgFlowExtractMbr);
    case EnTete::kTypeMbrTable:
    case EnTete::kTypeGptTable:
        return messageText(msgFlowExtractTable);
    case EnTete::kTypeWhole:
        // A whole-filesystem backup is offered as a partition from a disk or raw disk file, and as
        // occupied data from any other support.
        if (header.supportType == EnTete::kSupportDisk ||
            header.supportType == EnTete::kSupportDiskRawFile)
            return messageText(msgFlowExtractPartition);
        return messageText(msgFlowExtractOccupied);
    default:
        return nullptr;
    }
}

}  // namespace

bool saveElement(int)
{
    zeroElementHeader();
    // Order matters: the output is made from the source, and the header is built and handed to it
    // before the copy starts.
    Flux_Bloc* source = chooseSourceElement(nullptr);
    sourceStream = source;
    Flux_Octet* output = createBackupOutput(source);
    destinationStream = output;
    buildElementHeader(source, &elementHeader, &elementRecord, false);
    giveHeaderToOutput(output);
    bool success = runCopy(msgFlowSavingTitle, true);
    // Leftover files of the set are emptied after the copy, whatever its result.
    emptyRemainingBackupFiles();
    OptionsFull* options = fullOptions();
    // The options file is offered only when the options changed or the offer was asked for.
    if (options != nullptr && (options->isChanged() || options->isOfferOptionsFile()))
        offerOptionsFile(source, &elementRecord);
    releaseStreams();
    return success;
}

bool restoreElement(int)
{
    OptionsFull* options = fullOptions();
    Flux_Octet* backup = nullptr;
    Flux_Bloc* destination = nullptr;
    // Each pass reopens a backup and syncs the disks before the destination choice; no destination
    // means the backup is released and another is chosen.
    while (destination == nullptr) {
        zeroElementHeader();
        backup = openBackupInput(&elementHeader, &elementRecord);
        sourceStream = backup;
        syncDisks();
        destination = chooseDestinationElement(backup, &elementHeader, &elementRecord);
        if (destination == nullptr) {
            // Another backup: the names the options gave were for this one.
            releaseStreams();
            if (options != nullptr)
                options->clearFileNames();
        }
    }
    destinationStream = destination;
    // Files are checked only after a destination is chosen, and the copy does not measure the
    // source.
    checkFilesWhenAsked(backup);
    bool success = runCopy(msgFlowRestoringTitle, false);
    releaseStreams();
    return success;
}

bool copyElement(int)
{
    OptionsFull* options = fullOptions();
    Flux_Bloc* destination = nullptr;
    while (destination == nullptr) {
        zeroElementHeader();
        // The support target is switched to source for the source choice, to destination for the
        // destination choice, and back to plain after each.
        if (options != nullptr)
            options->selectSupportTarget(kTargetSource);
        Flux_Bloc* source = chooseSourceElement(nullptr);
        sourceStream = source;
        if (options != nullptr)
            options->selectSupportTarget(kTargetPlain);
        buildElementHeader(source, &elementHeader, &elementRecord, true);
        if (options != nullptr)
            options->selectSupportTarget(kTargetDest);
        destination = chooseDestinationElement(source, &elementHeader, &elementRecord);
        if (options != nullptr)
            options->selectSupportTarget(kTargetPlain);
        // Without a destination the source is released and the loop chooses a source again.
        if (destination == nullptr)
            releaseStreams();
    }
    destinationStream = destination;
    bool success = runCopy(msgFlowCopyingElementTitle, true);
    releaseStreams();
    return success;
}

bool checkBackup(int)
{
    zeroElementHeader();
    Flux_Octet* backup = openBackupInput(&elementHeader, &elementRecord);
    sourceStream = backup;
    // No destination: the copy pass only reads the backup.
    destinationStream = nullptr;
    checkFilesWhenAsked(backup);
    bool success = runCopy(msgFlowTestingTitle, true);
    releaseStreams();
    return success;
}

bool copyBackup(int)
{
    zeroElementHeader();
    Flux_Octet* backup = openBackupInput(&elementHeader, &elementRecord);
    sourceStream = backup;
    checkFilesWhenAsked(backup);
    // The question is asked only when extractionQuestion gives one; a yes prepares a simulated
    // element before the output is made from the backup.
    const char* question = extractionQuestion(elementHeader);
    if (question != nullptr &&
        currentUserInterface->askQuestion(messageText(msgFlowPartToCopy), question,
                                          messageText(helpExtraction), false)) {
        prepareSimulatedElement(backup, &elementHeader, &elementRecord, false);
    }
    Flux_Octet* output = createBackupOutput(backup);
    destinationStream = output;
    giveHeaderToOutput(output);
    bool success = runCopy(msgFlowCopyingFileTitle, true);
    releaseStreams();
    return success;
}

bool simulateElement(int)
{
    zeroElementHeader();
    Flux_Octet* backup = openBackupInput(&elementHeader, &elementRecord);
    sourceStream = backup;
    checkFilesWhenAsked(backup);
    // A compressed backup stops the run before any simulation.
    if (elementHeader.compression != 0)
        stopWithMessage(messageText(msgFlowCompressedSimulation), 0);
    // No copy pass runs, and the action returns true once preparation returns.
    prepareSimulatedElement(backup, &elementHeader, &elementRecord, true);
    releaseStreams();
    return true;
}

bool driverInformationAction(int)
{
    showDriverInformation();
    return true;
}

bool ntfsFilesAction(int)
{
    createNtfsFiles();
    return true;
}

void registerDataActions()
{
    // Action numbers map to these functions; every one of them ignores its int argument.
    registerActionFunction(1, saveElement);
    registerActionFunction(2, restoreElement);
    registerActionFunction(3, copyElement);
    registerActionFunction(4, checkBackup);
    registerActionFunction(5, copyBackup);
    registerActionFunction(15, simulateElement);
    registerActionFunction(16, driverInformationAction);
    registerActionFunction(17, ntfsFilesAction);
}
