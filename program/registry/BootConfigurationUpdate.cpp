// BootConfigurationUpdate.cpp -- the boot entries of a Windows installation.
#include "program/registry/BootConfigurationUpdate.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/supports/GuidText.h"
#include "program/backupset/BackupSetFile.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ElementChoice.h"
#include "program/options/OptionsFull.h"
#include "program/registry/BootEntries.h"
#include "program/registry/HiveFile.h"
#include "program/registry/PartitionIdentification.h"
#include "program/registry/RegistryFiles.h"

namespace {

// Runs the boot-configuration action. It picks the registry element that holds the store, then
// opens the store as a hive from the name in the options, from the two default paths or from a
// file dialog. It reads the store's boot entries, asks for the partition identification and writes
// that identification into the chosen entries. openBootStore loops until a hive opens or the user
// gives up. updateBootEntries loops over entries until the user stops, or ends after one turn when
// the entry name comes from the options. updateBootConfiguration holds the hive, its file and the
// entries, releases the entries before the hive, and closes the file last through
// closeRegistryFile.
const char kMbrStore[] = "/Boot/BCD";
const char kEfiStore[] = "/EFI/Microsoft/Boot/BCD";
// The open mode passed to every openFile and openBackupSetFile call here.
const unsigned kUpdateInPlace = 1;
// The rows of the list shown when both default stores exist; the order must match the rows added
// in openDefaultStore.
enum { kRowMbrStore = 0, kRowEfiStore = 1, kRowOtherFile = 2 };

// Null when the current options are not OptionsFull, and then the store name and the entry name
// both count as not given.
OptionsFull* fullOptions()
{
    return dynamic_cast<OptionsFull*>(currentOptions);
}

// The two identifier texts of a row or of the choice's text. Owned.
void identificationTexts(const PartitionIdentification& id, char** partition, char** disk)
{
    // GPT identifications show both GUIDs; MBR ones show the byte offset in decimal and the disk
    // signature as eight hex digits, so a signature of 0x1a2b shows as 00001a2b. Both outputs are
    // heap texts that the caller frees.
    if (id.isGpt()) {
        *partition = formatGuid(id.partitionGuid());
        *disk = formatGuid(id.diskGuid());
    } else {
        *partition = formatAllocated("%llu", (unsigned long long)id.byteOffset());
        *disk = formatAllocated("%08x", id.diskSignature());
    }
}

// Asks a yes/no question under the registry confirmation title with the boot-file help, and
// returns the answer.
bool ask(const char* text)
{
    return currentUserInterface->askQuestion(messageText(msgRegistryConfirmTitle), text,
                                             messageText(helpBootFile), true);
}

// The default places: both found, the user picks one (or neither); one
// found, it is taken and the places are not tried again; none, the user
// may name another file or end the run.
IO_File* openDefaultStore(IO_Driver* driver, const char** name, bool* tryDefaults)
{
    // Both default paths are opened before anything is decided, so the case where both exist can
    // be detected; any file not kept is closed below.
    IO_File* mbr = driver->openFile(kMbrStore, kUpdateInPlace, nullptr, nullptr);
    IO_File* efi = driver->openFile(kEfiStore, kUpdateInPlace, nullptr, nullptr);
    if (mbr != nullptr && efi != nullptr) {
        StringArray rows;
        rows.add(messageText(msgBootMbrFile));
        rows.add(messageText(msgBootEfiFile));
        rows.add(messageText(msgBootOtherFile));
        UserInterface* ui = currentUserInterface;
        ui->openListChoice(messageText(msgRegistryConfirmTitle), messageText(msgBootBothFound),
                           rows, false, false, messageText(helpBootFile));
        // The choice decides which file stays open. The MBR row keeps mbr and the EFI row keeps
        // efi; the other-file row, or any other value, closes both, so null is returned and the
        // caller falls back to the dialog. tryDefaults stays true on this path, so a later turn of
        // openBootStore offers both stores again.
        long choice = ui->getListChoice(nullptr, nullptr);
        ui->closeListChoice();
        if (choice != kRowMbrStore)
            driver->closeFile(&mbr);
        if (choice != kRowEfiStore)
            driver->closeFile(&efi);
        *name = choice == kRowMbrStore ? kMbrStore : kEfiStore;
        return mbr != nullptr ? mbr : efi;
    }
    *tryDefaults = false;
    // From here on the defaults are not tried on later turns. For example, if the one store found
    // is not a hive, the next turn goes straight to the dialog.
    if (mbr != nullptr || efi != nullptr) {
        *name = mbr != nullptr ? kMbrStore : kEfiStore;
        return mbr != nullptr ? mbr : efi;
    }
    // Neither path opened: declining the question ends the run, and agreeing returns null so that
    // the caller opens the file dialog.
    if (!ask(messageText(msgBootNoneFound)))
        fatalError(nullptr, 0, 1);
    return nullptr;
}

// A file the user names in a file dialog on driver. Returns its owned name
// with *file open, or null.
char* openChosenStore(IO_Driver* driver, IO_File** file)
{
    // openBackupSetFile runs while the file dialog is open and fills *file; the dialog is closed
    // whatever it returns.
    UserInterface* ui = currentUserInterface;
    ui->openFileChoice(messageText(msgBootFileTitle), driver, nullptr, nullptr, nullptr, nullptr,
                       0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       messageText(helpBootFile));
    char* name = openBackupSetFile(false, nullptr, kUpdateInPlace, false, nullptr, nullptr, -1,
                                   file);
    ui->closeFileChoice();
    return name;
}

// Asks for the entry to change among the entries, showing the partition
// each uses now; -1 when cancelled.
long chooseEntry(DeleteArray<BootEntry>& entries, const PartitionIdentification& id)
{
    // The heading text names the identification that will be written, and it is built from id
    // before the rows are built.
    char* partition = nullptr;
    char* disk = nullptr;
    identificationTexts(id, &partition, &disk);
    char* text = formatAllocated(messageText(msgBootEntryText), partition, disk);
    free(partition);
    free(disk);

    StringArray titles;
    // Each column width starts at the length of its title.
    BasicArray<unsigned int, unsigned int const> widths;
    static const ProgramMessage kColumns[] = { msgBootColumnEntry, msgBootColumnPartition,
                                               msgBootColumnDisk };
    for (ProgramMessage column : kColumns) {
        titles.add(messageText(column));
        widths.add((unsigned int)strlen(messageText(column)));
    }
    BasicArray<StringArray*, StringArray* const> rows;
    // One row per entry, with its name and the identification its elements share now. An entry
    // whose elements disagree shows the zeroed identification that currentIdentification leaves.
    for (size_t i = 0; i < entries.getSize(); ++i) {
        PartitionIdentification current;
        entries[i]->currentIdentification(&current);
        identificationTexts(current, &partition, &disk);
        StringArray* row = new StringArray;
        row->add(entries[i]->name);
        row->add(partition);
        row->add(disk);
        free(partition);
        free(disk);
        rows.add(row);
    }
    UserInterface* ui = currentUserInterface;
    ui->openDescribedChoice(messageText(msgBootEntryTitle), text, widths, titles, rows, false,
                            messageText(helpBootEntry));
    bool cancelled = false;
    long choice = ui->getDescribedChoice(&cancelled, nullptr);
    ui->closeDescribedChoice();
    // The rows were allocated above and are deleted once the choice is closed.
    for (size_t i = 0; i < rows.getSize(); ++i)
        delete rows[i];
    free(text);
    // A cancel and an index outside the entries both give -1, which ends updateBootEntries without
    // writing.
    if (cancelled || choice < 0 || (size_t)choice >= entries.getSize())
        return -1;
    return choice;
}

}  // namespace

// Each turn starts with a null file and a cleared driver error, so a failure message describes
// only this turn's attempt.
HiveFile* openBootStore(IO_Driver* driver, char* given, IO_File** file)
{
    bool tryDefaults = true;
    for (;;) {
        const char* name = given;
        char* chosen = nullptr;
        *file = nullptr;
        driver->clearError();
        // A name from the options is opened directly, with no fallback to the defaults or the
        // dialog.
        if (given != nullptr) {
            *file = driver->openFile(given, kUpdateInPlace, nullptr, nullptr);
        } else {
            if (tryDefaults)
                *file = openDefaultStore(driver, &name, &tryDefaults);
            // Reached when the defaults are off, or were tried and gave no file; the name from the
            // dialog then replaces the default name in messages.
            if (*file == nullptr) {
                chosen = openChosenStore(driver, file);
                name = chosen;
            }
        }
        char* message = nullptr;
        HiveFile* hive = nullptr;
        if (*file == nullptr) {
            // Makes sure the message gets a nonzero error code even when the failed open set none.
            if (driver->errorCode == 0)
                driver->errorCode = -1;
            message = driver->formatErrorMessage(messageText(msgRegistryFileError), name, true,
                                                 messageWidth());
        } else {
            bool error = true;
            // The hive constructor reports through error. A file that does not parse is closed,
            // and the turn is reported as not a registry file.
            hive = new HiveFile(*file, &error);
            if (error) {
                delete hive;
                hive = nullptr;
                driver->closeFile(file);
                message = notRegistryFileMessage(name);
            }
        }
        free(chosen);
        // given is freed only on success; it is the owned copy passed in by
        // updateBootConfiguration.
        if (hive != nullptr) {
            free(given);
            return hive;
        }
        // A failure on the name from the options goes straight to stopWithMessage, without the
        // retry question.
        if (given != nullptr)
            stopWithMessage(message, 0);
        // Otherwise the failure message and a try-again prompt make one question: no ends the run,
        // and yes starts another turn.
        char* question = formatAllocated("%s\n%s", message, messageText(msgBootTryAnother));
        free(message);
        bool again = ask(question);
        free(question);
        if (!again)
            fatalError(nullptr, 0, 1);
    }
}

void updateBootEntries(DeleteArray<BootEntry>& entries, const PartitionIdentification& id,
                       const char* entryName, bool confirmByOptions, IO_Driver* driver)
{
    UserInterface* ui = currentUserInterface;
    for (;;) {
        long index = -1;
        // A name from the options is matched exactly against the entry names. When names repeat,
        // the first entry wins, and no match stops the run.
        if (entryName != nullptr) {
            for (size_t i = 0; index < 0 && i < entries.getSize(); ++i)
                if (strcmp(entries[i]->name, entryName) == 0)
                    index = (long)i;
            if (index < 0)
                stopWithMessage(messageText(msgBootEntryNotFound), 0);
        } else {
            // Without a name, the user picks an entry on each turn, and a cancel returns with
            // nothing more written.
            index = chooseEntry(entries, id);
            if (index < 0)
                return;
        }
        BootEntry* entry = entries[(size_t)index];
        bool write = true;
        // The question is skipped only when the entry came from the options and the caller reports
        // that the store and the partition did too. If the store came from the options but the
        // partition was chosen interactively, the question is still asked.
        if (!(confirmByOptions && entryName != nullptr)) {
            char* question = formatAllocated(messageText(msgBootConfirm), entry->name);
            write = ui->askQuestion(messageText(msgRegistryConfirmTitle), question, nullptr, true);
            free(question);
        }
        if (write) {
            // Cleared before writing so that the failure text reports the error of this write.
            driver->clearError();
            // write touches every device element of the entry, and a failure stops the run even
            // when some elements were already written.
            if (!entry->write(id))
                stopWithMessage(driver->formatError(messageText(msgBootWriteFailed)), 0);
        }
        // A named entry gets exactly one turn; otherwise the user is asked whether to change
        // another entry.
        if (entryName != nullptr)
            return;
        if (!ui->askQuestion(messageText(msgRegistryConfirmTitle), messageText(msgBootAnother),
                             nullptr, true))
            return;
    }
}

void updateBootConfiguration()
{
    OptionsFull* options = fullOptions();
    bool storeByOptions = false;
    IO_Driver* driver =
        chooseRegistryElement(kTargetBoot, kAllKinds, messageText(msgBootStoreTitle),
                              messageText(helpBootStore), &storeByOptions);

    IO_File* file = nullptr;
    // getBootBcdFile gives an owned copy or null, and openBootStore frees it on success.
    HiveFile* hive = openBootStore(driver, options != nullptr ? options->getBootBcdFile() : nullptr,
                                   &file);
    DeleteArray<BootEntry> entries;
    bool unreadable = false;
    // Returns false only when the store has no Objects key; objects without an Elements key set
    // unreadable instead.
    if (!readBootEntries(hive, &entries, &unreadable))
        stopWithMessage(messageText(msgBootNoObjects), 0);
    char* entryName = options != nullptr ? options->getBootEntry() : nullptr;
    // The notice about unreadable objects is shown only when the entry will be chosen
    // interactively.
    if (entryName == nullptr && unreadable)
        showInformation(messageText(msgBootInformationTitle), messageText(msgBootUnreadable));
    if (entries.getSize() == 0)
        stopWithMessage(messageText(msgBootNoEntry), 0);

    PartitionIdentification id;
    bool partitionByOptions = false;
    // partitionByOptions tells whether the identification came from the options, and together with
    // storeByOptions it lets a run driven fully by options skip the confirmation.
    readPartitionIdentification(&id, messageText(msgBootPartitionTitle),
                                messageText(helpBootPartition), &partitionByOptions);
    updateBootEntries(entries, id, entryName, storeByOptions && partitionByOptions, driver);
    free(entryName);
    // The entries hold element values read from the hive, so they are released before the hive is
    // deleted. The file is closed last, with msgBootWriteFailed as its failure text.
    entries.removeAll();
    delete hive;
    closeRegistryFile(driver, &file, msgBootWriteFailed);
}
