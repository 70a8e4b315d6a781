// OptionsFileReader.cpp -- applying an options text, one key=value line at
// a time, to the options object.
#include "program/options/OptionsFull.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Clock.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Language.h"
#include "foundation/MemoryBudget.h"
#include "foundation/NameCompare.h"
#include "foundation/OptionLine.h"
#include "foundation/TextScan.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/TerminalLocale.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/TextFile.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/options/FilesystemNames.h"

namespace {

// The support settings of a target, in the order of its keys.
enum SupportField { kFieldDisk, kFieldFloppy, kFieldDevice, kFieldRawFile, kFieldNewRawFile,
                    kFieldMainPart, kFieldExtPart };

const struct
{
    int key;
    int target;
    int field;
} kSupportKeys[] = {
    { kKeyDisk, kTargetPlain, kFieldDisk },
    { kKeyFloppy, kTargetPlain, kFieldFloppy },
    { kKeyDevice, kTargetPlain, kFieldDevice },
    { kKeyRawFile, kTargetPlain, kFieldRawFile },
    { kKeyNewRawFile, kTargetPlain, kFieldNewRawFile },
    { kKeyMainPart, kTargetPlain, kFieldMainPart },
    { kKeyExtPart, kTargetPlain, kFieldExtPart },
    { kKeyWindowsDisk, kTargetWindows, kFieldDisk },
    { kKeyWindowsFloppy, kTargetWindows, kFieldFloppy },
    { kKeyWindowsDevice, kTargetWindows, kFieldDevice },
    { kKeyWindowsRawFile, kTargetWindows, kFieldRawFile },
    { kKeyWindowsMainPart, kTargetWindows, kFieldMainPart },
    { kKeyWindowsExtPart, kTargetWindows, kFieldExtPart },
    { kKeyBootDisk, kTargetBoot, kFieldDisk },
    { kKeyBootFloppy, kTargetBoot, kFieldFloppy },
    { kKeyBootDevice, kTargetBoot, kFieldDevice },
    { kKeyBootRawFile, kTargetBoot, kFieldRawFile },
    { kKeyBootMainPart, kTargetBoot, kFieldMainPart },
    { kKeyBootExtPart, kTargetBoot, kFieldExtPart },
    { kKeySourceDisk, kTargetSource, kFieldDisk },
    { kKeySourceFloppy, kTargetSource, kFieldFloppy },
    { kKeySourceDevice, kTargetSource, kFieldDevice },
    { kKeySourceRawFile, kTargetSource, kFieldRawFile },
    { kKeySourceMainPart, kTargetSource, kFieldMainPart },
    { kKeySourceExtPart, kTargetSource, kFieldExtPart },
    { kKeyDestDisk, kTargetDest, kFieldDisk },
    { kKeyDestFloppy, kTargetDest, kFieldFloppy },
    { kKeyDestDevice, kTargetDest, kFieldDevice },
    { kKeyDestRawFile, kTargetDest, kFieldRawFile },
    { kKeyDestNewRawFile, kTargetDest, kFieldNewRawFile },
    { kKeyDestMainPart, kTargetDest, kFieldMainPart },
    { kKeyDestExtPart, kTargetDest, kFieldExtPart },
};

const char kYesNo[] = "yes|no";

bool startsWithDigit(const char* value)
{
    return *value >= '0' && *value <= '9';
}

// 1 yes, 0 no, -1 with *error.
int parseYesNo(const char* key, const char* value, char** error)
{
    int index = OptionsFull::checkList(kYesNo, key, value, error, 0, nullptr);
    return index < 0 ? -1 : index == 0;
}

// An owned copy of a line's part, cut before end.
char* copyPart(const char* start, const char* end)
{
    size_t length = (size_t)(end - start);
    char* part = (char*)allocMemory(length + 1);
    memcpy(part, start, length);
    part[length] = '\0';
    return part;
}

}  // namespace

// An options file of this size or more is refused.
static const uint64_t kOptionsFileLimit = 1024 * 1024;

bool OptionsFull::readOptionsFile(const char* name, IO_File* file, bool stopOnReadError)
{
    bool isMessage;
    char* text = loadTextFile(name, file, kOptionsFileLimit, &isMessage);
    if (isMessage) {
        if (stopOnReadError)
            optionError(text);
        showError(text);
        free(text);
        return false;
    }
    char* error = applyOptionsText(text, name);
    free(text);
    if (error != nullptr)
        optionError(error);
    return true;
}

char* OptionsFull::applyOptionsText(char* text, const char* name)
{
    unsigned line = 0;
    char* cursor = text;
    // The values, once expanded, stay below the size of the largest file.
    size_t budget = (size_t)kOptionsFileLimit;
    for (;;) {
        char* value;
        char* message;
        int key = readOptionLine(&cursor, &line, &value, kOptionKeys, kKeyCount, &message,
                                 setup.keyEnabled, &budget);
        if (key == kOptionLineTooLarge)
            return formatErrorMessage(messageText(msgTextFileReadError), ioErrorText(EFBIG), name,
                                      true, messageWidth());
        if (key < 0)
            return message;
        char* error = applyOptionLine(key, value, line);
        free(value);
        if (error != nullptr)
            return error;
    }
}

char* OptionsFull::applySupportKey(int target, int field, const char* value, unsigned line)
{
    T_SupportTarget& t = settings.targets[target];
    const char* key = nullptr;
    for (const auto& entry : kSupportKeys)
        if (entry.target == target && entry.field == field)
            key = kOptionKeys[entry.key];

    char* error = nullptr;
    bool* given;
    switch (field) {
    case kFieldDisk: given = &t.diskGiven; break;
    case kFieldFloppy: given = &t.floppyGiven; break;
    case kFieldDevice: given = &t.deviceGiven; break;
    case kFieldMainPart: given = &t.mainPartGiven; break;
    case kFieldExtPart: given = &t.extPartGiven; break;
    default: given = &t.rawFileGiven; break;
    }
    markGiven(given, key, &error);
    if (error != nullptr)
        return error;

    // One kind of support per target.
    if (field <= kFieldNewRawFile) {
        int kinds = t.diskGiven + t.floppyGiven + t.deviceGiven + t.rawFileGiven;
        if (kinds > 1)
            return duplicateString(messageText(msgOptionSupportsTogether));
    }

    switch (field) {
    case kFieldDisk:
        t.disk = (uint8_t)checkRange(0, 127, key, value, &error);
        break;
    case kFieldFloppy:
        t.floppy = (uint8_t)checkRange(0, 127, key, value, &error);
        break;
    case kFieldDevice:
        t.device = checkDeviceValue(key, value, true, &error);
        break;
    case kFieldRawFile:
    case kFieldNewRawFile:
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionFileNameInvalid), line);
        t.rawFile = duplicateString(value);
        t.rawFileNew = field == kFieldNewRawFile;
        break;
    case kFieldMainPart:
        t.mainPart = (uint32_t)checkRange(1, 4294967295ul, key, value, &error);
        break;
    case kFieldExtPart:
        t.extPart = (uint8_t)checkRange(1, 255, key, value, &error);
        break;
    }
    return error;
}

// "mount=": drive:disk/main[,ext] or drive:device.
char* OptionsFull::applyMount(const char* key, const char* value)
{
    const char* colon = strchr(value, ':');
    if (colon == nullptr)
        return formatAllocated(messageText(msgOptionMountFormat), key, value);

    char* error = nullptr;
    T_DescriptionMount mount;
    memset(&mount, 0, sizeof(mount));
    char* drive = copyPart(value, colon);
    mount.mountNumber = (int)checkRange(0, 2147483647ul, messageText(msgOptionMountDrivePart),
                                            drive, &error);
    free(drive);
    if (error != nullptr)
        return error;

    const char* rest = skipBlanks(colon + 1);
    const char* slash = strchr(rest, '/');
    if (startsWithDigit(rest) && slash != nullptr) {
        mount.kind = 0;
        char* disk = copyPart(rest, slash);
        mount.diskNumber = (uint8_t)checkRange(0, 127, messageText(msgOptionMountDiskPart), disk, &error);
        free(disk);
        if (error != nullptr)
            return error;
        const char* comma = strchr(slash + 1, ',');
        if (comma != nullptr) {
            char* main = copyPart(slash + 1, comma);
            mount.mainNumber =
                (int)checkRange(1, 4, messageText(msgOptionMountMainPart), main, &error);
            free(main);
            if (error == nullptr)
                mount.extendedNumber = (uint8_t)checkRange(1, 255, messageText(msgOptionMountExtPart),
                                                    comma + 1, &error);
        } else {
            mount.mainNumber = (int)checkRange(1, 4294967295ul,
                                                  messageText(msgOptionMountMainPart), slash + 1,
                                                  &error);
            mount.extendedNumber = 0;
        }
        if (error != nullptr)
            return error;
    } else {
        mount.kind = 1;
        mount.devicePath = checkDeviceValue(key, rest, false, &error);
        if (mount.devicePath == nullptr)
            return formatAllocated(messageText(msgOptionMountFormat), key, value);
    }
    addMount(mount);
    free(mount.devicePath);
    return nullptr;
}

char* OptionsFull::applyHeadsSectors(const char* key, const char* value)
{
    char* error = nullptr;
    if (!startsWithDigit(value)) {
        int mode = checkList("default|standard|extended|parttable", key, value, &error, 0,
                             nullptr);
        if (mode >= 0)
            settings.headsSectorsMode = mode;
        return error;
    }
    const char* slash = strchr(value, '/');
    if (slash == nullptr)
        return formatAllocated(messageText(msgOptionHeadsSectorsFormat), key, value);
    char* headsText = copyPart(value, slash);
    uint32_t heads = (uint32_t)checkRange(1, 256, messageText(msgOptionHeadsPart), headsText, &error);
    free(headsText);
    if (error != nullptr)
        return error;
    uint32_t sectors =
        (uint32_t)checkRange(1, 63, messageText(msgOptionSectorsPart), slash + 1, &error);
    if (error != nullptr)
        return error;
    settings.headsSectorsMode = 0;
    settings.heads = heads;
    settings.sectors = sectors;
    return nullptr;
}

char* OptionsFull::applyOptionLine(int key, char* rawValue, unsigned line)
{
    T_Settings& s = settings;
    const char* name = kOptionKeys[key];
    const char* value = skipBlanks(rawValue);
    char* error = nullptr;

    for (const auto& entry : kSupportKeys)
        if (entry.key == key)
            return applySupportKey(entry.target, entry.field, value, line);

    // Keys that a later options file may no longer change: the interface
    // is built, so its kind and mouse stay, and so does a chosen language.
    bool interfaceBuilt = currentUserInterface != nullptr;
    if (interfaceBuilt && (key == kKeyMouse || key == kKeyUserInterface))
        return nullptr;
    if (interfaceBuilt && key == kKeyLang && s.given[kGivenLanguage])
        return nullptr;
    if (interfaceBuilt && key == kKeyUtf8 && s.given[kGivenUtf8])
        return nullptr;

    // The given flag of each key that sets one.
    int flag = -1;
    switch (key) {
    case kKeyLang: flag = kGivenLanguage; break;
    case kKeyUtf8: flag = kGivenUtf8; break;
    case kKeyAutomaticNaming: flag = kGivenAutomaticNaming; break;
    case kKeyDefLevel: flag = kGivenCompressionLevel; break;
    case kKeyMouse: flag = kGivenMouse; break;
    case kKeyCheckDrive: flag = kGivenCheckDrive; break;
    case kKeyVerifyDiskWrite: flag = kGivenVerifyDiskWrite; break;
    case kKeyVerifyFileWrite: flag = kGivenVerifyFileWrite; break;
    case kKeyVerifyFreeSize: flag = kGivenVerifyFreeSize; break;
    case kKeyFilesystem: flag = kGivenFilesystem; break;
    case kKeySwapDir: flag = kGivenSwapDir; break;
    case kKeyUserInterface: flag = kGivenInterface; break;
    case kKeyQuit: flag = kGivenQuit; break;
    case kKeyReboot: flag = kGivenReboot; break;
    case kKeyWindowsDir: flag = kGivenWindowsDir; break;
    case kKeyPartLetter: flag = kGivenPartLetter; break;
    case kKeyBootEntry: flag = kGivenBootEntry; break;
    case kKeyBootBcdFile: flag = kGivenBootBcdFile; break;
    case kKeyOnlyIfSame: flag = kGivenOnlyIfSame; break;
    case kKeyGmt: flag = kGivenTimeOffset; break;
    case kKeyAskFirstMedia: flag = kGivenAskFirstMedia; break;
    case kKeyCheckFilesExist: flag = kGivenCheckFilesExist; break;
    case kKeyMaxMemSize: flag = kGivenMemoryLimit; break;
    case kKeyEmptyFiles: flag = kGivenEmptyFiles; break;
    case kKeyNoCrc: flag = kGivenNoCrc; break;
    case kKeyHeadsSectors: flag = kGivenHeadsSectors; break;
    case kKeyFixFirstSector: flag = kGivenFixFirstSector; break;
    case kKeyFixDiskNumber: flag = kGivenFixDiskNumber; break;
    case kKeyBeep: flag = kGivenBeep; break;
    case kKeyExploreScript: flag = kGivenExploreScript; break;
    case kKeyLogFile: flag = kGivenLogFile; break;
    case kKeyCfgFile: flag = kGivenCfgFile; break;
    case kKeyNbFiles: flag = kGivenFileCount; break;
    case kKeyTestDiskSize:
        // A disk number adds to a list and may repeat, but not after the
        // yes/no form or -tds.
        if (startsWithDigit(value)) {
            if (s.given[kGivenTestSize] && s.testSizeDisks.getSize() == 0)
                return formatAllocated(messageText(msgOptionGivenTwice), name);
            unsigned char disk = (unsigned char)checkRange(0, 127, name, value, &error);
            if (error == nullptr) {
                s.given[kGivenTestSize] = true;
                s.testSizeDisks.add(disk);
            }
            return error;
        }
        flag = kGivenTestSize;
        break;
    default:
        break;
    }
    if (flag >= 0) {
        markGiven(&s.given[flag], name, &error);
        if (error != nullptr)
            return error;
    }

    int yes;
    switch (key) {
    case kKeyLang: {
        int kind = checkList("en|fr_2|fr", name, value, &error, 0, nullptr);
        if (kind < 0)
            return error;
        setLanguage(kind);
        convertHelpTexts(kind);
        markLanguageChosen(true);
        s.languageKind = kind;
        return nullptr;
    }
    case kKeyUtf8:
        if ((yes = parseYesNo(name, value, &error)) < 0)
            return error;
        utf8Output = yes;
        markLanguageChosen(true);
        return nullptr;
    case kKeyStdAccess: {
        unsigned char disk = (unsigned char)checkRange(0, 127, name, value, &error);
        if (error == nullptr)
            s.stdAccessDisks.add(disk);
        return error;
    }
    case kKeyMaxSize: {
        uint32_t size = strcasecmp(value, "max") == 0 ? 0xFFFFFFFFu : parseSize(name, value, &error);
        if (error == nullptr)
            s.maxSizes.add(size);
        return error;
    }
    case kKeyFile:
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionFileNameInvalid), line);
        s.fileNames.add(value);
        return nullptr;
    case kKeyDefLevel:
        s.compressionLevel = (int)checkSignedRange(0, 9, name, value, &error);
        return error;
    case kKeyMouse: {
        int index = checkList("yes|no|poll", name, value, &error, 0, nullptr);
        if (index >= 0)
            s.mouseMode = index == 0 ? 1 : index == 1 ? 0 : 2;
        return error;
    }
    case kKeyFilesystem: {
        const T_FilesystemName* entry = findFilesystemName(name, value, &error);
        if (entry != nullptr) {
            s.filesystemType = entry->type;
            s.onItself = entry->onItself;
            s.withoutSwap = entry->withoutSwap;
        }
        return error;
    }
    case kKeySwapDir:
    case kKeyWindowsDir:
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionDirectoryInvalid), line);
        if (key == kKeySwapDir)
            s.swapDirectory = duplicateString(value);
        else
            s.windowsDirectory = upperCaseName(value);
        return nullptr;
    case kKeyUserInterface: {
        int kind = checkList("console|text|text_bios|text_ext|text_bios_ext", name, value, &error,
                             0, setup.interfaceEnabled);
        if (kind >= 0)
            s.interfaceKind = kind;
        return error;
    }
    case kKeyQuit: {
        int mode = checkList("yes|no|nobadsector", name, value, &error, 0, nullptr);
        if (mode >= 0)
            s.quitMode = mode;
        return error;
    }
    case kKeyPartLetter:
        if (value[0] < 'A' || value[0] > 'z' || value[1] != '\0')
            return formatAllocated(messageText(msgOptionLetterRange), value, name, 'A', '`');
        s.partLetter = (char)toupper((unsigned char)value[0]);
        return nullptr;
    case kKeyBootEntry:
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionBootEntryInvalid), line);
        s.bootEntry = duplicateString(value);
        return nullptr;
    case kKeyBootBcdFile:
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionBcdFileInvalid), line);
        s.bootBcdFile = duplicateString(value);
        return nullptr;
    case kKeyMount:
        return applyMount(name, value);
    case kKeyGmt:
        s.timeOffset = parseTimeOffset(name, value, &error);
        if (error == nullptr)
            setLocalTimeOffset(s.timeOffset);
        return error;
    case kKeyMaxMemSize:
        s.memoryLimit = parseSize(name, value, &error);
        if (error == nullptr)
            setMemoryLimit(s.memoryLimit);
        return error;
    case kKeyHeadsSectors:
        return applyHeadsSectors(name, value);
    case kKeyFixFirstSector:
        if (startsWithDigit(value)) {
            s.fixFirstSectorValue = (uint32_t)checkRange(0, 4294967295ul, name, value, &error);
            s.fixFirstSectorMode = 2;
        } else if ((yes = parseYesNo(name, value, &error)) >= 0) {
            s.fixFirstSectorMode = yes;
            s.fixFirstSectorValue = 0;
        }
        return error;
    case kKeyFixDiskNumber:
        if (startsWithDigit(value)) {
            s.fixDiskNumberValue = (uint8_t)checkRange(0, 255, name, value, &error);
            s.fixDiskNumberMode = 2;
        } else if ((yes = parseYesNo(name, value, &error)) >= 0) {
            s.fixDiskNumberMode = yes;
            s.fixDiskNumberValue = 0;
        }
        return error;
    case kKeyBeep:
        if (startsWithDigit(value))
            s.beepInterval = (int)checkRange(10, 2147483647ul, name, value, &error);
        else if ((yes = parseYesNo(name, value, &error)) >= 0)
            s.beepInterval = yes ? 10 : 0;
        return error;
    case kKeyExploreScript:
    case kKeyLogFile:
    case kKeyCfgFile: {
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionFileNameInvalid), line);
        char** stored = key == kKeyExploreScript ? &s.exploreScript
                        : key == kKeyLogFile     ? &s.logFileName
                                                 : &s.cfgFileName;
        *stored = duplicateString(value);
        return nullptr;
    }
    case kKeyNbFiles:
        s.fileCount = (int)checkRange(1, 1000, name, value, &error);
        return error;
    default:
        break;
    }

    // The plain yes/no keys.
    if ((yes = parseYesNo(name, value, &error)) < 0)
        return error;
    switch (key) {
    case kKeyAutomaticNaming: s.automaticNaming = yes; break;
    case kKeyCheckDrive: s.checkDrive = yes; break;
    case kKeyVerifyDiskWrite: s.verifyDiskWrite = yes; break;
    case kKeyVerifyFileWrite: s.verifyFileWrite = yes; break;
    case kKeyVerifyFreeSize: s.verifyFreeSize = yes; break;
    case kKeyTestDiskSize: s.testAllDisks = yes; break;
    case kKeyReboot: s.reboot = yes; break;
    case kKeyOnlyIfSame: s.onlyIfSame = yes; break;
    case kKeyAskFirstMedia: s.askFirstMedia = yes; break;
    case kKeyCheckFilesExist: s.checkFilesExist = yes; break;
    case kKeyEmptyFiles: s.emptyFiles = yes; break;
    case kKeyNoCrc: s.noCrc = yes; break;
    default: break;
    }
    return nullptr;
}
