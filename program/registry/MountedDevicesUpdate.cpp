// MountedDevicesUpdate.cpp -- the drive letters of a Windows installation.
#include "program/registry/MountedDevicesUpdate.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/GuidText.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ElementChoice.h"
#include "program/options/OptionsFull.h"
#include "program/registry/HiveFile.h"
#include "program/registry/HiveKey.h"
#include "program/registry/PartitionIdentification.h"
#include "program/registry/RegistryFiles.h"
#include "program/registry/RegistryValue.h"

namespace {

const char kMountedDevicesKey[] = "MountedDevices";
const char kDosDevicesPrefix[] = "\\DosDevices\\";
// The length of kDosDevicesPrefix: a backslash, the ten letters of DosDevices, then a backslash. A
// letter's value name such as "\\DosDevices\\C:" adds the letter and ':' to reach 14.
const size_t kDosDevicesPrefixLength = 12;
const size_t kLetterNameLength = 14;   // the prefix, the letter and ':'
const char kSystemHivePath[] = "/System32/config/SYSTEM";
// An MBR row shows the 32-bit value at bytes 0 to 3 in hex, the 64-bit value at bytes 4 to 11 in
// decimal, then the 12 bytes raw.
const char kMbrRowFormat[] = "%c: | %08x | %20llu | %s";
const char kGptRowFormat[] = "%c: | %s";
const char kRawBytesFormat[] = "%02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x";

OptionsFull* fullOptions()
{
    // Null when the current options are not full options; callers then take the directory and the
    // letter from dialogs.
    return dynamic_cast<OptionsFull*>(currentOptions);
}

// Returns the owned text of 12 raw bytes.
char* rawBytes(const uint8_t* b)
{
    return formatAllocated(kRawBytesFormat, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
                           b[9], b[10], b[11]);
}

// The text of a value as the confirmation shows it: MBR values byte by
// byte, GPT values by their partition GUID. Owned.
char* valueText(const uint8_t* data, bool gpt)
{
    // For GPT the GUID starts right after the prefix, so the prefix is not shown.
    return gpt ? formatGuid(data + kGptValuePrefixLength) : rawBytes(data);
}

// Whether value is a drive letter's value of the style: a name of the
// prefix, a letter and ':', raw bytes, and the style's length (and
// prefix, for GPT). Returns the letter and an owned copy of the data.
bool readDriveLetterValue(RegistryValue* value, bool gpt, char* letter, uint8_t** data)
{
    char* name = value->getName();
    bool named = name != nullptr && strlen(name) == kLetterNameLength
                 && memcmp(name, kDosDevicesPrefix, kDosDevicesPrefixLength) == 0
                 && name[kLetterNameLength - 1] == ':';
    *letter = named ? name[kDosDevicesPrefixLength] : '\0';
    free(name);
    size_t length = gpt ? PartitionIdentification::kGptValueBytes
                        : PartitionIdentification::kMbrValueBytes;
    // The length must equal the style's exact length, so a value of the other style is skipped.
    if (!named || value->getType() != RegistryValue::kTypeBinary || value->getDataLength() != length)
        return false;
    uint8_t* bytes = value->readData();
    if (bytes == nullptr)
        return false;
    // For GPT the data must also start with the prefix; otherwise the copy is freed here.
    if (gpt && memcmp(bytes, kGptValuePrefix, kGptValuePrefixLength) != 0) {
        free(bytes);
        return false;
    }
    *data = bytes;
    return true;
}

// The list row of a drive letter's value. Owned.
char* rowText(char letter, const uint8_t* data, bool gpt)
{
    if (gpt) {
        char* guid = formatGuid(data + kGptValuePrefixLength);
        char* row = formatAllocated(kGptRowFormat, letter, guid);
        free(guid);
        return row;
    }
    char* raw = rawBytes(data);
    char* row = formatAllocated(kMbrRowFormat, letter, readLe32(data),
                                (unsigned long long)readLe64(data + 4), raw);
    free(raw);
    return row;
}

// The value of the letter the user picks among those of id's style, or
// null when the choice was cancelled. Stops when there is none.
RegistryValue* chooseDriveLetterValue(HiveKey* key, const PartitionIdentification& id)
{
    bool gpt = id.isGpt();
    StringArray rows;
    // indexes keeps the value index of each row, because rows are made only for values that pass,
    // so a row number is not a value index.
    BasicArray<uint32_t, uint32_t const> indexes;
    for (uint32_t i = 0; i < key->getValueCount(); ++i) {
        RegistryValue* value = key->getValue(i);
        char letter = '\0';
        uint8_t* data = nullptr;
        if (value != nullptr && readDriveLetterValue(value, gpt, &letter, &data)) {
            char* row = rowText(letter, data, gpt);
            rows.add(row);
            free(row);
            free(data);
            indexes.add(i);
        }
        // Every value read in the scan is deleted; the chosen one is read again after the dialog.
        delete value;
    }
    if (rows.getSize() == 0)
        stopWithMessage(messageText(msgRegistryNoValue), 0);

    char* text = nullptr;
    if (gpt) {
        char* guid = formatGuid(id.partitionGuid());
        text = formatAllocated(messageText(msgRegistryListGpt), guid);
        free(guid);
    } else {
        text = formatAllocated(messageText(msgRegistryListMbr), id.diskSignature(),
                               (unsigned long long)id.byteOffset());
    }
    UserInterface* ui = currentUserInterface;
    ui->openListChoice(messageText(msgRegistryLetterTitle), text, rows, true, false,
                       messageText(gpt ? helpRegistryLetterGpt : helpRegistryLetterMbr));
    bool cancelled = false;
    long choice = ui->getListChoice(&cancelled, nullptr);
    ui->closeListChoice();
    free(text);
    // A choice outside the rows is treated like a cancel.
    if (cancelled || choice < 0 || (size_t)choice >= indexes.getSize())
        return nullptr;
    // The returned value is a new object owned by the caller.
    return key->getValue(indexes[(size_t)choice]);
}

// Asks whether the value named name may change from old to the new
// identification.
bool confirmChange(const char* name, const uint8_t* old, const PartitionIdentification& id)
{
    // name starts with a backslash, so the key name and the value name join into a path such as
    // \\HKEY_LOCAL_MACHINE\\SYSTEM\\MountedDevices\\DosDevices\\C:.
    char* path = formatAllocated("\\HKEY_LOCAL_MACHINE\\SYSTEM\\%s%s", kMountedDevicesKey, name);
    char* before = valueText(old, id.isGpt());
    char* after = valueText(id.value(), id.isGpt());
    char* question = formatAllocated(messageText(msgRegistryConfirm), path, before, after);
    bool yes = currentUserInterface->askQuestion(messageText(msgRegistryConfirmTitle), question,
                                                 nullptr, true);
    free(question);
    free(after);
    free(before);
    free(path);
    return yes;
}

}  // namespace

HiveFile* openSystemHive(IO_Driver* driver, char* directory, IO_File** file)
{
    UserInterface* ui = currentUserInterface;
    bool dialogOpen = false;
    // Loops until a hive opens: each failure shows its message and asks for a directory again.
    for (;;) {
        if (directory == nullptr) {
            // The dialog opens once and stays open through the retries; when it cannot open, the
            // run stops with the error of entering "/".
            if (!dialogOpen
                && !ui->openDirectoryChoice(messageText(msgRegistryDirectoryTitle),
                                            messageText(msgRegistryDirectoryText), driver, "/",
                                            messageText(helpRegistryWindows)))
                stopWithMessage(driver->formatErrorMessage(
                                    messageText(msgChoiceCannotEnterDirectory), "/", true,
                                    messageWidth()),
                                0);
            dialogOpen = true;
            directory = ui->getDirectoryChoice(true);
        }
        char* path = joinPath(directory, kSystemHivePath, true);
        // The directory is taken and freed on each turn, so the next turn always asks through the
        // dialog, even when the first directory came from the options.
        free(directory);
        directory = nullptr;
        char* message = nullptr;
        HiveFile* hive = openRegistryFile(driver, path, file, &message);
        free(path);
        if (hive != nullptr) {
            // The dialog is closed only when it was opened, which is not the case when the
            // directory from the options opened at once.
            if (dialogOpen)
                ui->closeDirectoryChoice();
            return hive;
        }
        showError(message);
        free(message);
    }
}

bool updateDriveLetter(HiveFile* hive, const PartitionIdentification& id, bool letterGiven,
                       char letter, bool confirm)
{
    HiveKey* key = hive->openKey(kMountedDevicesKey);
    // The key must exist and its value list must load, so a MountedDevices key with no values also
    // stops the run.
    if (key == nullptr || !key->loadValueList()) {
        delete key;
        stopWithMessage(messageText(msgRegistryNoMountedDevices), 0);
    }
    RegistryValue* value = nullptr;
    if (letterGiven) {
        // The exact value name is looked up, with the case of the given letter.
        char* name = formatAllocated("%s%c:", kDosDevicesPrefix, letter);
        value = key->findValue(name);
        free(name);
    } else {
        value = chooseDriveLetterValue(key, id);
        delete key;
        key = nullptr;
        if (value == nullptr)
            return false;
    }
    // In the chooser path key is already null here, so this delete does nothing.
    delete key;
    char found = '\0';
    uint8_t* old = nullptr;
    // A given letter whose value is not of id's style or length is reported as not found, the same
    // as a missing value.
    if (value == nullptr || !readDriveLetterValue(value, id.isGpt(), &found, &old)) {
        delete value;
        stopWithMessage(messageText(msgRegistryLetterNotFound), 0);
    }
    char* name = value->getName();
    // The value is written without asking when confirm is false.
    bool write = !confirm || confirmChange(name, old, id);
    free(name);
    free(old);
    if (write) {
        IO_Driver* driver = hive->getFile()->driver;
        // The error is cleared before the write, so the message reports this write's failure and
        // not an earlier one.
        driver->clearError();
        if (!value->writeData(id.value())) {
            delete value;
            stopWithMessage(driver->formatError(messageText(msgRegistryWriteFailed)), 0);
        }
    }
    delete value;
    return true;
}

void updateMountedDevices()
{
    OptionsFull* options = fullOptions();
    bool windowsByOptions = false;
    IO_Driver* driver =
        chooseRegistryElement(kTargetWindows, kMountableKinds, messageText(msgRegistryWindowsTitle),
                              messageText(helpRegistryWindows), &windowsByOptions);

    char* directory = options != nullptr ? options->getWindowsDir() : nullptr;
    bool directoryByOptions = directory != nullptr;
    IO_File* file = nullptr;
    HiveFile* hive = openSystemHive(driver, directory, &file);

    for (;;) {
        PartitionIdentification id;
        bool partitionByOptions = false;
        readPartitionIdentification(&id, messageText(msgRegistryPartitionTitle),
                                    messageText(helpRegistryPartition), &partitionByOptions);
        char letter = 'A';
        bool letterByOptions = options != nullptr && options->getPartLetter(&letter);
        // The change is confirmed unless all four inputs came from the options: the Windows
        // element, the directory, the partition and the letter.
        bool confirm = !(windowsByOptions && directoryByOptions && partitionByOptions
                         && letterByOptions);
        if (!updateDriveLetter(hive, id, letterByOptions, letter, confirm))
            break;
        // Partition or letter from the options would be the same on another turn, so only one turn
        // is run.
        if (partitionByOptions || letterByOptions)
            break;
        if (!currentUserInterface->askQuestion(messageText(msgRegistryConfirmTitle),
                                               messageText(msgRegistryAnother), nullptr, true))
            break;
    }
    // The hive is deleted before its file is closed, since it reads through that file.
    delete hive;
    closeRegistryFile(driver, &file, msgRegistryWriteFailed);
}
