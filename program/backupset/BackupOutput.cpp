// BackupOutput.cpp -- the backup set being written.
#include "program/backupset/BackupOutput.h"

#include <cstdint>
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
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Flux_ZLib.h"
#include "imaging/supports/Flux_Bloc.h"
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
// file itself may not exist yet. A volume that keeps no count of its
// space (total size 0: /proc and the like) says nothing of its room: as
// much as a file can hold, so that a write that fails tells its own cause.
uint64_t driveFreeBytes(const char* path)
{
    char* directory = IO_Wrapper::splitPath(path, nullptr, nullptr);
    const char* asked = directory != nullptr && directory[0] != '\0' ? directory : path;
    uint64_t bytes = IO_Wrapper::getTotalSize(asked) == 0 ? UINT64_MAX : IO_Wrapper::getFreeSize(asked);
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

namespace {

// The choice of one destination file, step by step: the name being tried
// (owned) and, once a given name is refused, the name that seeds the
// dialog (owned); whether the reason of a refusal already rang.
struct T_DestinationChoice
{
    uint32_t number;
    Flux* source;
    bool sizeWanted;
    int64_t size;
    char* name;
    char* suggestion;
    bool rang;
    bool created;
    IO_File** file;
};

// The name tried only seeds the dialog now, and the options no longer
// describe the run.
void dropTriedName(T_DestinationChoice& c, bool rang)
{
    c.suggestion = c.name;
    c.name = nullptr;
    if (rang)
        c.rang = true;
    markOptionsChanged();
}

// The name the options or automatic naming give, with its size.
void takeGivenName(T_DestinationChoice& c, const bool* automatic)
{
    OptionsFull* options = fullOptions();
    BackupSetState& state = backupSetState;
    if (options != nullptr && options->nextFileName()) {
        c.name = options->getCurrentFileName();
        // "max" (all bits set) asks for the free space, as a size not given.
        uint32_t given = options->getMaxSize();
        if (given == 0xFFFFFFFFu)
            c.size = kSizeNotGiven;
        else if (given != 0)
            c.size = given;
    } else if (state.destinationAutomatic && c.number == state.lastDestinationNumber + 1 &&
               state.lastDestinationName != nullptr) {
        c.name = duplicateString(state.lastDestinationName);
        c.size = state.lastMaximumSize;
        // The reason is shown without a bell: the dialog still rings.
        if (!automaticFileName(c.number, true, &c.name))
            dropTriedName(c, false);
    }

    // A first name whose extension already counts files would make the
    // automatic name of a later file refused once data are written.
    if (c.name != nullptr && c.number == 0 && automatic != nullptr && *automatic &&
        refusesFirstAutomaticName(c.name)) {
        showErrorMessage(messageText(msgSetNumberedWithAutomatic), true);
        dropTriedName(c, true);
    }
}

// Opens the given name, after the prompt for its medium when one is due.
void openGivenName(T_DestinationChoice& c)
{
    if (c.name == nullptr)
        return;
    OptionsFull* options = fullOptions();
    IO_Wrapper::makeAbsolutePath(&c.name);
    bool skip = skipMediumPrompt(c.number, options == nullptr || options->getAskFirstMedia(),
                                 verifyFreeSize(), c.sizeWanted ? c.size : kSizeNotGiven,
                                 driveFreeBytes(c.name), remainingBytes(c.source));
    if (!skip)
        promptForMedium(c.number, c.name);
    char* tried = duplicateString(c.name);
    if (!checkDestinationFile(true, c.source, nullptr, &c.name, c.file, &c.created)) {
        c.suggestion = tried;
        c.rang = true;
        markOptionsChanged();
    } else {
        free(tried);
    }
}

// Closes the file opened for the name tried, removing it when the run
// made it.
void giveUpOpenedFile(T_DestinationChoice& c)
{
    IO_Wrapper::closeFile(c.file);
    if (c.created)
        IO_Wrapper::removeFile(c.name);
    c.created = false;
}

// Fits the wanted size to the free space of the given file's drive; with
// no room at all the file is given up.
void fitGivenSize(T_DestinationChoice& c)
{
    if (c.name == nullptr || !c.sizeWanted)
        return;
    uint64_t freeSpace = usableFreeSpace(verifyFreeSize(), driveFreeBytes(c.name));
    uint32_t fitted = fitMaximumFileSize(c.size, freeSpace, isSectorStream(c.source),
                                         remainingBytes(c.source), c.number);
    if (fitted != 0) {
        c.size = fitted;
        return;
    }
    showErrorMessage(messageText(msgCheckNoFreeSpace), true);
    giveUpOpenedFile(c);
    dropTriedName(c, true);
}

// The check boxes of the file dialog: automatic naming and the log file,
// each when the caller asks for it.
struct T_DialogBoxes
{
    const char* texts[2];
    const char* helps[2];
    bool* states[2];
    bool answers[2];
    int count;
    int automaticIndex;
    int logIndex;
};

void addDialogBox(T_DialogBoxes& boxes, bool* state, ProgramMessage text, ProgramMessage help,
                  int* index)
{
    if (state == nullptr)
        return;
    *index = boxes.count;
    boxes.texts[boxes.count] = messageText(text);
    boxes.helps[boxes.count] = messageText(help);
    boxes.states[boxes.count++] = state;
}

// Names files in the open dialog until one is opened with its size, or
// the dialog is cancelled.
void nameInDialog(T_DestinationChoice& c, bool stopOnCancel, const char* confirmation,
                  T_DialogBoxes& boxes, const char* help)
{
    for (;;) {
        c.name = openBackupSetFile(stopOnCancel, confirmation, kOpenCreate, true, c.source,
                                   boxes.answers, boxes.automaticIndex, c.file, &c.created);
        if (c.name == nullptr || !c.sizeWanted)
            return;
        uint32_t asked = askMaximumSize(c.name, help);
        if (asked != 0) {
            c.size = asked;
            return;
        }
        giveUpOpenedFile(c);
        free(c.name);
        c.name = nullptr;
    }
}

// The file dialog, seeded with the refused name, else with the automatic
// name that follows the last file.
void askInDialog(T_DestinationChoice& c, bool stopOnCancel, const char* titleFormat,
                 const char* help, bool ringAndConfirm, bool* automatic, bool* log)
{
    UserInterface* ui = currentUserInterface;
    BackupSetState& state = backupSetState;
    if (ringAndConfirm && !c.rang)
        ui->beep();
    if (c.suggestion == nullptr && state.lastDestinationName != nullptr) {
        c.suggestion = duplicateString(state.lastDestinationName);
        automaticFileName(c.number, false, &c.suggestion);
    }
    char* title = formatAllocated(titleFormat, (unsigned)(c.number + 1));
    StringArray drives = listDriveChoices();
    char* remaining = nullptr;
    if (c.source != nullptr) {
        char* sizeString = sizeText(remainingBytes(c.source), true, true);
        remaining = formatAllocated(messageText(msgSetRemainingSource), sizeString);
        free(sizeString);
    }
    T_DialogBoxes boxes = {};
    boxes.automaticIndex = -1;
    boxes.logIndex = -1;
    addDialogBox(boxes, automatic, msgSetAutomaticNamingBox, msgSetAutomaticNamingHelp,
                 &boxes.automaticIndex);
    addDialogBox(boxes, log, msgSetLogFileBox, msgSetLogFileHelp, &boxes.logIndex);
    ui->openFileChoice(title, nullptr, &drives,
                       c.number > 0 ? messageText(msgSetFileFilledUp) : nullptr, remaining,
                       c.suggestion, boxes.count, boxes.texts, boxes.states, boxes.helps,
                       ui->getMountOffer() ? mountPartitionCallback : nullptr,
                       askCreateDirectory, nullptr, help);
    const char* confirmation =
        ringAndConfirm && c.number > 0 ? messageText(msgConfirmCancel) : nullptr;
    nameInDialog(c, stopOnCancel, confirmation, boxes, help);
    ui->closeFileChoice();
    free(title);
    free(remaining);
    if (c.name != nullptr) {
        if (boxes.automaticIndex >= 0)
            *automatic = boxes.answers[boxes.automaticIndex];
        if (boxes.logIndex >= 0)
            *log = boxes.answers[boxes.logIndex];
    }
}

}  // namespace

// A name from the options or automatic naming is tried first; once it is
// refused (the reason shown, ringing), it only seeds the dialog.
char* askNextDestinationFile(uint32_t number, bool stopOnCancel, Flux* source,
                             const char* titleFormat, const char* help, bool ringAndConfirm,
                             bool* automatic, bool* log, int64_t* maxSize, IO_File** file)
{
    *file = nullptr;
    T_DestinationChoice c = {};
    c.number = number;
    c.source = source;
    c.sizeWanted = maxSize != nullptr;
    c.size = maxSize != nullptr ? *maxSize : kSizeNotGiven;
    c.file = file;

    takeGivenName(c, automatic);
    openGivenName(c);
    fitGivenSize(c);
    // A given name was refused (the reason shown): with no one to name
    // another, the run ends as an error, not in a dialog read as a cancel.
    if (c.suggestion != nullptr && nobodyAnswers()) {
        free(c.suggestion);
        stopWithStatus(1);
    }
    if (c.name == nullptr)
        askInDialog(c, stopOnCancel, titleFormat, help, ringAndConfirm, automatic, log);
    free(c.suggestion);
    if (c.name == nullptr)
        return nullptr;

    BackupSetState& state = backupSetState;
    state.lastDestinationNumber = number;
    state.lastDestinationCreated = c.created;
    replaceBackupSetName(&state.lastDestinationName, c.name);
    if (maxSize != nullptr) {
        *maxSize = c.size;
        state.lastMaximumSize = (uint32_t)c.size;
    }
    return c.name;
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
