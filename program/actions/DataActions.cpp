// DataActions.cpp -- the flows of the data actions.
#include "program/actions/DataActions.h"

#include <cstring>

#include "explore/script/ScriptContext.h"
#include "filesystems/driver/Driver.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "host/PowerControl.h"
#include "imaging/backup/EnTete.h"
#include "imaging/backup/Support_Octet.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/ElementSimule.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/ResidentDriver.h"
#include "program/actions/CopyStreams.h"
#include "program/actions/DriverInformation.h"
#include "program/actions/NtfsFiles.h"
#include "program/actions/OptionsFileOffer.h"
#include "program/backupset/BackupFilesExist.h"
#include "program/backupset/BackupInput.h"
#include "program/backupset/BackupOutput.h"
#include "program/backupset/BackupSetState.h"
#include "program/base/ActionNumbers.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"
#include "program/elements/ElementChoice.h"
#include "program/elements/ElementHeader.h"
#include "program/elements/SimulatedElement.h"
#include "program/options/OptionsFull.h"
#include "program/run/ActionDispatch.h"

EnTete::T_Header elementHeader;
EnTete::T_RestoreLimits elementRecord;

namespace {

OptionsFull* fullOptions()
{
    return optionsAs<OptionsFull>();
}

void zeroElementHeader()
{
    memset(&elementHeader, 0, sizeof(elementHeader));
    memset(&elementRecord, 0, sizeof(elementRecord));
}

// The main copy pass: the exit handler tells what an interruption leaves.
bool runCopy(ProgramMessage title, bool measureSource)
{
    operationState = 1;
    bool success = copyStreams(messageText(title), measureSource);
    operationState = 2;
    return success;
}

void releaseStreams()
{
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
    output->fillHeader(&elementHeader, &elementRecord);
    output->getSupport()->setHeader(&elementHeader, &elementRecord);
}

// The question of action 5 for a backup of all sectors, or null when the
// backup holds nothing to extract.
const char* extractionQuestion(const EnTete::T_Header& header)
{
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
    Flux_Bloc* source = chooseSourceElement(nullptr);
    sourceStream = source;
    Flux_Octet* output = createBackupOutput(source);
    destinationStream = output;
    buildElementHeader(source, &elementHeader, &elementRecord, false);
    giveHeaderToOutput(output);
    bool success = runCopy(msgFlowSavingTitle, true);
    emptyRemainingBackupFiles();
    OptionsFull* options = fullOptions();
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
    while (destination == nullptr) {
        zeroElementHeader();
        backup = openBackupInput(&elementHeader, &elementRecord);
        sourceStream = backup;
        syncDisks();
        // Before the destination is chosen: a new raw file is created, and
        // an existing one emptied, as soon as it is chosen, and a set with
        // a missing file must leave it as it was.
        checkFilesWhenAsked(backup);
        destination = chooseDestinationElement(backup, &elementHeader, &elementRecord);
        if (destination == nullptr) {
            // Another backup: the names the options gave were for this one.
            releaseStreams();
            if (options != nullptr)
                options->clearFileNames();
        }
    }
    destinationStream = destination;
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
    destinationStream = nullptr;
    checkFilesWhenAsked(backup);
    // A filesystem stream is judged by the restore stream a restore would
    // use, mapping and writing nothing: its block header, its own headers
    // and its length refuse here what they would refuse there.
    Simul::T_ElementSimule* element = nullptr;
    Flux_Bloc* judge = nullptr;
    if (typeHasRestoreLimits(elementHeader.filesystemType)) {
        judge = prepareSimulatedElement(backup, &elementHeader, &elementRecord, false, &element);
        // The stream's end reads the volume it mapped, out of the backup.
        backup->attachCheckpoints(element->getCheckpoints(), false);
        judge->setSectorMap(element->getSectorMap());
        destinationStream = judge;
    }
    bool success = runCopy(msgFlowTestingTitle, true);
    if (judge != nullptr) {
        judge->endMapping();
        delete judge;
        destinationStream = nullptr;
        delete element;
    }
    // Every file read well can still hold a set a restore cannot finish.
    if (success)
        checkBackupSetEnd(backup);
    releaseStreams();
    return success;
}

// The pass that reads a whole backup once through the restore stream of
// its simulated element: the stream writes nothing and learns where each
// sector lies, the backup leaves restart points. A pass with errors goes
// on only when the user accepts them; returns the pass's success (false
// after a warning too).
static bool mapSimulatedElement(Flux_Octet* backup, Flux_Bloc* map, Simul::T_ElementSimule* element,
                                bool forDriver, ProgramMessage title)
{
    UserInterface* ui = currentUserInterface;
    int waitMode = ui->getQuitMode();
    if (!forDriver)
        ui->setRunSettings(ui->getBeepOption(), false, 2);
    backup->attachCheckpoints(element->getCheckpoints(), forDriver);
    map->setSectorMap(element->getSectorMap());
    destinationStream = map;
    operationState = 1;
    bool errors = false;
    bool success = copyStreams(messageText(title), false, &errors);
    // For the driver this pass is the operation; before an extraction the
    // copy is still to come.
    operationState = forDriver ? 2 : 0;
    map->endMapping();
    delete map;
    destinationStream = nullptr;
    if (!forDriver)
        ui->setRunSettings(ui->getBeepOption(), false, waitMode);
    // A warning alone (a saved sector a restore would leave as it is) is
    // no error in the files: the pass goes on as a restore does, and the
    // run ends with the warning.
    if (errors && !ui->askQuestion(messageText(msgConfirmationTitle),
                                   messageText(msgFlowErrorsInFiles), nullptr, false))
        stopWithStatus(1);
    element->setSequentialRead();
    return success;
}

bool copyBackup(int)
{
    zeroElementHeader();
    Flux_Octet* backup = openBackupInput(&elementHeader, &elementRecord);
    sourceStream = backup;
    checkFilesWhenAsked(backup);
    const char* question = extractionQuestion(elementHeader);
    Simul::T_ElementSimule* element = nullptr;
    Flux_Octet* kept = nullptr;
    if (question != nullptr &&
        currentUserInterface->askQuestion(messageText(msgFlowPartToCopy), question,
                                          messageText(helpExtraction), false)) {
        Flux_Bloc* map = prepareSimulatedElement(backup, &elementHeader, &elementRecord, false,
                                                 &element);
        mapSimulatedElement(backup, map, element, false, msgFlowExplorationTitle);
        // The backup now serves the simulated element; the part to copy
        // is chosen on it and saved like any element.
        kept = backup;
        sourceStream = nullptr;
        Flux_Bloc* part = chooseSourceElement(element->getSupport());
        sourceStream = part;
        Flux_Octet* output = createBackupOutput(part);
        destinationStream = output;
        buildElementHeader(part, &elementHeader, &elementRecord, true);
        giveHeaderToOutput(output);
    } else {
        Flux_Octet* output = createBackupOutput(backup);
        destinationStream = output;
        giveHeaderToOutput(output);
    }
    bool success = runCopy(msgFlowCopyingFileTitle, true);
    releaseStreams();
    if (kept != nullptr) {
        delete element;
        kept->closeAll();
        delete kept;
    }
    return success;
}

bool simulateElement(int)
{
    zeroElementHeader();
    Flux_Octet* backup = openBackupInput(&elementHeader, &elementRecord);
    sourceStream = backup;
    checkFilesWhenAsked(backup);
    if (elementHeader.compression != 0)
        stopWithMessage(messageText(msgFlowCompressedSimulation), 0);
    Simul::T_ElementSimule* element = nullptr;
    Flux_Bloc* map = prepareSimulatedElement(backup, &elementHeader, &elementRecord, true, &element);
    // A pass the user accepted despite its errors still ends as a warning.
    bool success = mapSimulatedElement(backup, map, element, true, msgFlowDriverTitle);
    endElementSimulation(element);
    delete element;
    backup->closeAll();
    releaseStreams();
    return success;
}

// Explores the driver of an element chosen under parent (null: the root)
// and gives it back; no choice ends the run with status 1.
static bool exploreChosenElement(Support_Bloc* parent)
{
    IO_Driver* chosen = chooseAndMountElement(parent, kAllKinds, false,
                                              messageText(msgExploreChooseElement), nullptr,
                                              nullptr, nullptr);
    Driver* driver = dynamic_cast<Driver*>(chosen);
    if (driver == nullptr) {
        if (chosen != nullptr)
            chosen->release();
        stopWithStatus(1);
    }
    ScriptContext* context = new ScriptContext(driver);
    bool success = context->runExplore();
    delete context;
    driver->release();
    return success;
}

bool explorePartition(int)
{
    return exploreChosenElement(nullptr);
}

bool exploreBackup(int)
{
    zeroElementHeader();
    Flux_Octet* backup = openBackupInput(&elementHeader, &elementRecord);
    sourceStream = backup;
    checkFilesWhenAsked(backup);
    Simul::T_ElementSimule* element = nullptr;
    Flux_Bloc* map = prepareSimulatedElement(backup, &elementHeader, &elementRecord, false, &element);
    bool mapped = mapSimulatedElement(backup, map, element, false, msgFlowExplorationTitle);
    // The set's verdict is the restore's: a pass that warned, or whose
    // errors the user accepted, ends the exploration with a warning.
    bool success = exploreChosenElement(element->getSupport()) && mapped;
    operationState = 2;
    delete element;
    backup->closeAll();
    releaseStreams();
    return success;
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
    registerActionFunction(kActionSave, saveElement);
    registerActionFunction(kActionRestore, restoreElement);
    registerActionFunction(kActionCopyElement, copyElement);
    registerActionFunction(kActionCheck, checkBackup);
    registerActionFunction(kActionCopyBackup, copyBackup);
    registerActionFunction(kActionExplorePartition, explorePartition);
    registerActionFunction(kActionExploreBackup, exploreBackup);
    registerActionFunction(kActionSimulate, simulateElement);
    registerActionFunction(kActionDriverInformation, driverInformationAction);
    registerActionFunction(kActionNtfsFiles, ntfsFilesAction);
}
