// BackupOutput.cpp -- the backup set being written.
#include "program/backupset/BackupOutput.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/LogFile.h"
#include "foundation/MemoryBudget.h"
#include "foundation/NumberText.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/ConsoleInputWait.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Bloc.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Flux_ZLib.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/backupset/BackupSetFile.h"
#include "program/backupset/BackupSetState.h"
#include "program/backupset/CompressionLevel.h"
#include "program/backupset/DestinationFileCheck.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/backupset/MaximumFileSize.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/base/RunState.h"
#include "program/options/OptionsFull.h"

namespace {

OptionsFull* fullOptions()
{
    return optionsAs<OptionsFull>();
}

bool verifyFreeSize()
{
    OptionsFull* options = fullOptions();
    return options == nullptr || options->getVerifyFreeSize();
}

bool isSectorStream(Flux* stream)
{
    return stream != nullptr && stream->getStreamKind() == Flux::kKindSectors;
}

// Free bytes of the drive that holds path, read on its directory: the
// file itself may not exist yet.
uint64_t driveFreeBytes(const char* path)
{
    char* directory = IO_Wrapper::splitPath(path, nullptr, nullptr);
    uint64_t bytes = IO_Wrapper::getFreeSize(directory != nullptr && directory[0] != '\0' ? directory : path);
    free(directory);
    return bytes;
}

// A name the options or automatic naming gave was refused: the options no
// longer describe the run, and files they prepared may not all be used.
void markOptionsChanged()
{
    OptionsFull* options = fullOptions();
    if (options == nullptr)
        return;
    options->setOfferOptionsFile();
    options->clearEmptyFiles();
}

// No one will answer a file dialog: input has ended, or the run is
// unattended ("quit=yes") and its input is no terminal.
bool nobodyAnswers()
{
    UserInterface* ui = currentUserInterface;
    return ui->hasInputEnded() || (ui->getQuitMode() == 0 && !consoleInputIsTerminal());
}

// The "insert the medium" prompt before a file on a removable medium.
void promptForMedium(uint32_t number, const char* name)
{
    bool removable = false;
    if (!IO_Wrapper::isRemovableMedium(name, &removable) || !removable)
        return;
    UserInterface* ui = currentUserInterface;
    ui->beep();
    char* text = formatAllocated(messageText(msgSetInsertDisk), (unsigned)(number + 1), name);
    ui->showInformationDialog(messageText(msgSetNextFileTitle), text, true, nullptr);
    free(text);
}

// The size question after a name was chosen in the dialog. Returns the
// size in bytes, 0 to ask for another file.
uint32_t askMaximumSize(const char* name, const char* help)
{
    uint64_t freeBytes = usableFreeSpace(verifyFreeSize(), driveFreeBytes(name));
    uint32_t unit = maximumSizeUnit(freeBytes);
    uint64_t maximumUnits = freeBytes / unit;
    uint64_t defaultUnits = 0;
    bool hasDefault = maximumSizeDefault(backupSetState.lastMaximumSize, unit, maximumUnits,
                                         &defaultUnits);
    StringArray presetLines;
    StringArray presetValues;
    size_t presets = maximumSizePresetCount(freeBytes);
    for (size_t i = 0; i < presets; ++i) {
        presetLines.add(maximumSizePresetText(i));
        char* value = formatAllocated("%u", (unsigned)(maximumSizePresetBytes(i) / unit));
        presetValues.add(value);
        free(value);
    }
    char* text = formatAllocated(messageText(msgSetMaximumSizeText),
                                 messageText(unit == 1024 ? msgSizeUnitKB : msgSizeUnitMB));
    UserInterface* ui = currentUserInterface;
    ui->openNumberInput(messageText(msgSetMaximumSizeTitle), text, 0, maximumUnits,
                        hasDefault ? &defaultUnits : nullptr, presets > 0 ? &presetLines : nullptr,
                        presets > 0 ? &presetValues : nullptr, help);
    bool cancelled = false;
    uint64_t units = ui->getNumberInput(&cancelled);
    ui->closeNumberInput();
    free(text);
    if (cancelled)
        return 0;
    return (uint32_t)(units * unit);
}

}  // namespace

uint64_t remainingBytes(Flux* stream)
{
    if (stream == nullptr)
        return 0;
    uint64_t size = stream->getSize();
    uint64_t position = stream->getPosition();
    return size > position ? size - position : 0;
}

// A name from the options or automatic naming is tried first; once it is
// refused (the reason shown, ringing), it only seeds the dialog.
char* askNextDestinationFile(uint32_t number, bool stopOnCancel, Flux* source,
                             const char* titleFormat, const char* help, bool ringAndConfirm,
                             bool* automatic, bool* log, int64_t* maxSize, IO_File** file)
{
    UserInterface* ui = currentUserInterface;
    OptionsFull* options = fullOptions();
    BackupSetState& state = backupSetState;
    *file = nullptr;
    int64_t size = maxSize != nullptr ? *maxSize : kSizeNotGiven;
    char* name = nullptr;
    char* suggestion = nullptr;
    bool rang = false;
    bool created = false;

    if (options != nullptr && options->nextFileName()) {
        name = options->getCurrentFileName();
        // "max" (all bits set) asks for the free space, as a size not given.
        uint32_t given = options->getMaxSize();
        if (given == 0xFFFFFFFFu)
            size = kSizeNotGiven;
        else if (given != 0)
            size = given;
    } else if (state.destinationAutomatic && number == state.lastDestinationNumber + 1 &&
               state.lastDestinationName != nullptr) {
        name = duplicateString(state.lastDestinationName);
        size = state.lastMaximumSize;
        // The reason is shown without a bell: the dialog still rings.
        if (!automaticFileName(number, true, &name)) {
            suggestion = name;
            name = nullptr;
            markOptionsChanged();
        }
    }

    // A first name whose extension already counts files would make the
    // automatic name of a later file refused once data are written.
    if (name != nullptr && number == 0 && automatic != nullptr && *automatic &&
        refusesFirstAutomaticName(name)) {
        showErrorMessage(messageText(msgSetNumberedWithAutomatic), true);
        suggestion = name;
        name = nullptr;
        rang = true;
        markOptionsChanged();
    }

    if (name != nullptr) {
        IO_Wrapper::makeAbsolutePath(&name);
        bool skip = skipMediumPrompt(number, options == nullptr || options->getAskFirstMedia(),
                                     verifyFreeSize(), maxSize != nullptr ? size : kSizeNotGiven,
                                     driveFreeBytes(name), remainingBytes(source));
        if (!skip)
            promptForMedium(number, name);
        char* tried = duplicateString(name);
        if (!checkDestinationFile(true, source, nullptr, &name, file, &created)) {
            suggestion = tried;
            rang = true;
            markOptionsChanged();
        } else {
            free(tried);
        }
    }

    if (name != nullptr && maxSize != nullptr) {
        uint64_t freeSpace = usableFreeSpace(verifyFreeSize(), IO_Wrapper::getFreeSize(name));
        uint32_t fitted = fitMaximumFileSize(size, freeSpace, isSectorStream(source),
                                             remainingBytes(source), number);
        if (fitted == 0) {
            showErrorMessage(messageText(msgCheckNoFreeSpace), true);
            IO_Wrapper::closeFile(file);
            if (created)
                IO_Wrapper::removeFile(name);
            created = false;
            suggestion = name;
            name = nullptr;
            rang = true;
            markOptionsChanged();
        } else {
            size = fitted;
        }
    }

    // A given name was refused (the reason shown): with no one to name
    // another, the run ends as an error, not in a dialog read as a cancel.
    if (suggestion != nullptr && nobodyAnswers()) {
        free(suggestion);
        stopWithStatus(1);
    }

    if (name == nullptr) {
        if (ringAndConfirm && !rang)
            ui->beep();
        if (suggestion == nullptr && state.lastDestinationName != nullptr) {
            suggestion = duplicateString(state.lastDestinationName);
            automaticFileName(number, false, &suggestion);
        }
        char* title = formatAllocated(titleFormat, (unsigned)(number + 1));
        StringArray drives = listDriveChoices();
        char* remaining = nullptr;
        if (source != nullptr) {
            char* sizeString = sizeText(remainingBytes(source), true, true);
            remaining = formatAllocated(messageText(msgSetRemainingSource), sizeString);
            free(sizeString);
        }
        const char* boxes[2];
        const char* boxHelps[2];
        bool* states[2];
        int boxCount = 0;
        int automaticIndex = -1;
        int logIndex = -1;
        if (automatic != nullptr) {
            automaticIndex = boxCount;
            boxes[boxCount] = messageText(msgSetAutomaticNamingBox);
            boxHelps[boxCount] = messageText(msgSetAutomaticNamingHelp);
            states[boxCount++] = automatic;
        }
        if (log != nullptr) {
            logIndex = boxCount;
            boxes[boxCount] = messageText(msgSetLogFileBox);
            boxHelps[boxCount] = messageText(msgSetLogFileHelp);
            states[boxCount++] = log;
        }
        bool answers[2] = {false, false};
        ui->openFileChoice(title, nullptr, &drives,
                           number > 0 ? messageText(msgSetFileFilledUp) : nullptr, remaining,
                           suggestion, boxCount, boxes, states, boxHelps,
                           ui->getMountOffer() ? mountPartitionCallback : nullptr,
                           askCreateDirectory, nullptr, help);
        const char* confirmation =
            ringAndConfirm && number > 0 ? messageText(msgConfirmCancel) : nullptr;
        for (;;) {
            name = openBackupSetFile(stopOnCancel, confirmation, kOpenCreate, true, source, answers,
                                     automaticIndex, file, &created);
            if (name == nullptr || maxSize == nullptr)
                break;
            uint32_t asked = askMaximumSize(name, help);
            if (asked != 0) {
                size = asked;
                break;
            }
            IO_Wrapper::closeFile(file);
            if (created)
                IO_Wrapper::removeFile(name);
            created = false;
            free(name);
            name = nullptr;
        }
        ui->closeFileChoice();
        free(title);
        free(remaining);
        if (name != nullptr) {
            if (automaticIndex >= 0)
                *automatic = answers[automaticIndex];
            if (logIndex >= 0)
                *log = answers[logIndex];
        }
    }
    free(suggestion);
    if (name == nullptr)
        return nullptr;

    state.lastDestinationNumber = number;
    state.lastDestinationCreated = created;
    replaceBackupSetName(&state.lastDestinationName, name);
    if (maxSize != nullptr) {
        *maxSize = size;
        state.lastMaximumSize = (uint32_t)size;
    }
    return name;
}

int destinationNextFileCallback(Fichier* set)
{
    UserInterface* ui = currentUserInterface;
    ui->pauseProgressTimer();
    ui->updateProgress();
    int64_t size = backupSetState.lastMaximumSize;
    IO_File* file = nullptr;
    char* name = askNextDestinationFile(set->getFileIndex(), true, sourceStream,
                                        messageText(msgSetDestinationFileTitle),
                                        messageText(helpDestinationFile), true, nullptr, nullptr,
                                        &size, &file);
    set->setCurrentFile(name, file);
    if (backupSetState.lastDestinationCreated)
        set->markCurrentFileCreated();
    set->setDataSize((uint32_t)size);
    free(name);
    ui->restartProgress(false);
    ui->resumeProgressTimer();
    return 0;
}

Flux_Octet* createBackupOutput(Flux* source)
{
    OptionsFull* options = fullOptions();
    UserInterface* ui = currentUserInterface;
    bool automatic = options != nullptr && options->getAutomaticNaming();
    bool offerLog = !isLogFileOpened() && isSectorStream(source);
    bool log = offerLog && options != nullptr && options->getLogFileName(nullptr);

    int64_t size = kSizeNotGiven;
    IO_File* file = nullptr;
    char* name = askNextDestinationFile(0, true, source, messageText(msgSetDestinationFileTitle),
                                        messageText(helpDestinationFile), false, &automatic,
                                        offerLog ? &log : nullptr, &size, &file);
    backupSetState.destinationAutomatic = automatic;
    if (options != nullptr)
        options->setAutomaticNaming(automatic);

    uint8_t type;
    if (isSectorStream(source))
        type = (uint8_t)static_cast<Flux_Bloc*>(source)->getFilesystemType();
    else
        type = static_cast<Flux_Octet*>(source)->getSupport()->getHeader().filesystemType;
    Fichier* set = new Fichier(type, name, file, destinationNextFileCallback, showError, nullptr);
    if (backupSetState.lastDestinationCreated)
        set->markCurrentFileCreated();
    set->setDataSize((uint32_t)size);
    free(name);

    int given = 0;
    bool levelGiven = options != nullptr && options->getCompressionLevel(&given);
    bool tellNoMemory = false;
    int level = compressionLevelRule(levelGiven, given, availableMemory(), &tellNoMemory);
    if (tellNoMemory)
        ui->showInformationDialog(messageText(msgSetDeflatingTitle),
                                  messageText(msgSetNoMemoryToDeflate), true, nullptr);
    if (level == kAskCompressionLevel) {
        StringArray rows;
        rows.add(messageText(msgSetLevelNone));
        for (int i = 1; i <= 8; ++i) {
            char* row = formatAllocated(" %d", i);
            rows.add(row);
            free(row);
        }
        rows.add(messageText(msgSetLevelMaximum));
        ui->openListChoice(messageText(msgSetDeflatingTitle), messageText(msgSetDeflateQuestion),
                           rows, false, false, nullptr);
        long row = ui->getListChoice(nullptr, nullptr);
        ui->closeListChoice();
        level = row >= 0 && row <= 9 ? (int)row : 0;
    }

    Flux_Octet* stream = level == 0 ? new Flux_Octet(0, set) : new Flux_ZLib(set, level);
    stream->setErrorCallback(showProgressWarning);
    stream->setFatalErrorCallback(stopWithMessage);
    stream->applyOptions();
    if (offerLog && log)
        askLogFileName(source);
    return stream;
}
