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
#include "program/options/OptionTableChecks.h"

namespace {

// The support settings of a target, in the order of its keys.
enum SupportField { kFieldDisk, kFieldFloppy, kFieldDevice, kFieldRawFile, kFieldNewRawFile,
                    // Every field up to kFieldNewRawFile is a kind of support, and applySupportKey
                    // lets a target hold only one kind; the main and extended part fields come
                    // after it and are left out of that count.
                    kFieldMainPart, kFieldExtPart };

// The list index decides the answer: parseYesNo turns index 0 ("yes") into 1 and index 1 ("no")
// into 0.
const char kYesNo[] = "yes|no";

// Only the first character is tested, so "12x" still takes a caller's number branch, where the
// range check judges the rest; an empty value meets '\0' and takes the word branch.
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

// What a later options file may no longer change once the interface is
// built: its kind and mouse stay, and so does a chosen language.
enum InterfaceLock { kUnlocked, kLockedOnceBuilt, kLockedOnceGiven };

}  // namespace

// The parsers and row helpers name the settings type through this shorter alias.
typedef OptionsFull::T_Settings Settings;
// Declared ahead because the parser type below takes a row by reference before the row's fields
// are defined.
struct OptionKeyRow;
// Reads a key's value into the settings: null or an owned error.
typedef char* (*OptionKeyParser)(OptionsFull& options, const OptionKeyRow& row, const char* name,
                                 const char* value, unsigned line);

// One key of the options file: the given flag it sets before its value is
// read (-1: none, or its parser sets it), what a built interface locks, the
// parser, and the field that parser fills.
struct OptionKeyRow
{
    // The row's position in kKeyRows must equal this key, because applyOptionLine indexes the
    // table by key.
    int key;
    // An index into settings.given; applyOptionLine marks it before calling the parser, so a
    // repeated key is refused before its value is read.
    int given;
    // Looked at only once currentUserInterface exists; before that, every key applies.
    InterfaceLock lock;
    OptionKeyParser parse;
    // Set only for yesNo rows and the test-disk-size row, whose word form also reaches yesNo.
    bool Settings::*flag;         // a yes/no key's setting
    char* Settings::*name;        // a name key's setting
    ProgramMessage emptyName;     // the refusal of an empty name
    // target indexes settings.targets, and field holds a SupportField value; both are read only by
    // support.
    int target;                   // a support key's target and field
    int field;
};

// The parsers, friends of the options object; each key's behaviour is its
// row of kKeyRows below.
struct OptionKeyParsers
{
    // The row's target and field pick the settings.targets entry and which of its values the key
    // fills.
    static char* support(OptionsFull& o, const OptionKeyRow& row, const char* name,
                         const char* value, unsigned line)
    {
        return o.applySupportKey(row.target, row.field, name, value, line);
    }

    // On a refused value the flag keeps its earlier setting and checkList's error is returned.
    static char* yesNo(OptionsFull& o, const OptionKeyRow& row, const char* name,
                       const char* value, unsigned line)
    {
        char* error = nullptr;
        int yes = parseYesNo(name, value, &error);
        if (yes >= 0)
            o.settings.*row.flag = yes;
        return error;
    }

    // The value reaching this parser already has its leading blanks skipped, so an all-blank value
    // is refused here too. The error uses the row's emptyName message with the line number.
    static char* fileName(OptionsFull& o, const OptionKeyRow& row, const char* name,
                          const char* value, unsigned line)
    {
        if (*value == '\0')
            return formatAllocated(messageText(row.emptyName), line);
        o.settings.*row.name = duplicateString(value);
        return nullptr;
    }

    // fileName's stored copy is replaced by upperCaseName's result and then freed, so only the
    // upper-cased name stays in the settings.
    static char* upperCaseFileName(OptionsFull& o, const OptionKeyRow& row, const char* name,
                                   const char* value, unsigned line)
    {
        char* error = fileName(o, row, name, value, line);
        if (error == nullptr) {
            char* stored = o.settings.*row.name;
            o.settings.*row.name = upperCaseName(stored);
            free(stored);
        }
        return error;
    }

    // The list index is the language kind: "en" gives 0, "fr_2" gives 1 and "fr" gives 2. The
    // global language and help texts switch at once, before the settings field is stored.
    static char* language(OptionsFull& o, const OptionKeyRow& row, const char* name,
                          const char* value, unsigned line)
    {
        char* error = nullptr;
        int kind = OptionsFull::checkList("en|fr_2|fr", name, value, &error, 0, nullptr);
        if (kind < 0)
            return error;
        setLanguage(kind);
        convertHelpTexts(kind);
        markLanguageChosen(true);
        o.settings.languageKind = kind;
        return nullptr;
    }

    // Sets the global utf8Output rather than a settings field, and marks the language as chosen
    // just as the language key does.
    static char* utf8(OptionsFull& o, const OptionKeyRow& row, const char* name,
                      const char* value, unsigned line)
    {
        char* error = nullptr;
        int yes = parseYesNo(name, value, &error);
        if (yes < 0)
            return error;
        utf8Output = yes;
        markLanguageChosen(true);
        return nullptr;
    }

    // The row's given index is -1, so the key may repeat, and each line adds one disk from 0 to
    // 127 to the list.
    static char* stdAccess(OptionsFull& o, const OptionKeyRow& row, const char* name,
                           const char* value, unsigned line)
    {
        char* error = nullptr;
        unsigned char disk = (unsigned char)OptionsFull::checkRange(0, 127, name, value, &error);
        if (error == nullptr)
            o.settings.stdAccessDisks.add(disk);
        return error;
    }

    // "max", in any letter case, stands for 0xFFFFFFFF; any other value goes through parseSize.
    // Each line adds one size to the list.
    static char* maxSize(OptionsFull& o, const OptionKeyRow& row, const char* name,
                         const char* value, unsigned line)
    {
        char* error = nullptr;
        uint32_t size = strcasecmp(value, "max") == 0 ? 0xFFFFFFFFu
                                                      : OptionsFull::parseSize(name, value, &error);
        if (error == nullptr)
            o.settings.maxSizes.add(size);
        return error;
    }

    // May repeat, and each line adds one name; an empty value is refused with the line number.
    static char* file(OptionsFull& o, const OptionKeyRow& row, const char* name,
                      const char* value, unsigned line)
    {
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionFileNameInvalid), line);
        o.settings.fileNames.add(value);
        return nullptr;
    }

    // The level must lie between 0 and 9.
    static char* level(OptionsFull& o, const OptionKeyRow& row, const char* name,
                       const char* value, unsigned line)
    {
        char* error = nullptr;
        o.settings.compressionLevel = (int)OptionsFull::checkSignedRange(0, 9, name, value, &error);
        return error;
    }

    // The list index is remapped: "yes" (0) gives mode 1, "no" (1) gives 0, and "poll" (2) gives
    // 2.
    static char* mouse(OptionsFull& o, const OptionKeyRow& row, const char* name,
                       const char* value, unsigned line)
    {
        char* error = nullptr;
        int index = OptionsFull::checkList("yes|no|poll", name, value, &error, 0, nullptr);
        if (index >= 0)
            o.settings.mouseMode = index == 0 ? 1 : index == 1 ? 0 : 2;
        return error;
    }

    // A disk number adds to a list and may repeat, but not after the yes/no
    // form or -tds.
    static char* testDiskSize(OptionsFull& o, const OptionKeyRow& row, const char* name,
                              const char* value, unsigned line)
    {
        // Both forms share the given flag kGivenTestSize. "=3" then "=5" lists {3, 5}; "=yes" then
        // "=3" finds the flag set with an empty list and refuses the second line; "=3" then "=yes"
        // hands the already set flag to markGiven.
        Settings& s = o.settings;
        char* error = nullptr;
        if (startsWithDigit(value)) {
            if (s.given[kGivenTestSize] && s.testSizeDisks.getSize() == 0)
                return formatAllocated(messageText(msgOptionGivenTwice), name);
            unsigned char disk = (unsigned char)OptionsFull::checkRange(0, 127, name, value, &error);
            if (error == nullptr) {
                s.given[kGivenTestSize] = true;
                s.testSizeDisks.add(disk);
            }
            return error;
        }
        OptionsFull::markGiven(&s.given[kGivenTestSize], name, &error);
        if (error != nullptr)
            return error;
        return yesNo(o, row, name, value, line);
    }

    // A found entry sets the filesystem type and its two companion settings together; when nothing
    // is found, none of them change.
    static char* filesystem(OptionsFull& o, const OptionKeyRow& row, const char* name,
                            const char* value, unsigned line)
    {
        char* error = nullptr;
        const T_FilesystemName* entry = findFilesystemName(name, value, &error);
        if (entry != nullptr) {
            o.settings.filesystemType = entry->type;
            o.settings.onItself = entry->onItself;
            o.settings.withoutSwap = entry->withoutSwap;
        }
        return error;
    }

    // setup.interfaceEnabled goes to checkList with the five names; the index kept is the name's
    // position, from "console" at 0 to "text_bios_ext" at 4.
    static char* userInterface(OptionsFull& o, const OptionKeyRow& row, const char* name,
                               const char* value, unsigned line)
    {
        char* error = nullptr;
        int kind = OptionsFull::checkList("console|text|text_bios|text_ext|text_bios_ext", name,
                                          value, &error, 0, o.setup.interfaceEnabled);
        if (kind >= 0)
            o.settings.interfaceKind = kind;
        return error;
    }

    // quitMode keeps the raw list index, so "yes" is stored as 0 and "no" as 1, the reverse of the
    // yes/no keys.
    static char* quit(OptionsFull& o, const OptionKeyRow& row, const char* name,
                      const char* value, unsigned line)
    {
        char* error = nullptr;
        int mode = OptionsFull::checkList("yes|no|nobadsector", name, value, &error, 0, nullptr);
        if (mode >= 0)
            o.settings.quitMode = mode;
        return error;
    }

    // The value must be a single character from 'A' to 'z' and is stored upper-cased, so "d"
    // becomes 'D'.
    static char* partLetter(OptionsFull& o, const OptionKeyRow& row, const char* name,
                            const char* value, unsigned line)
    {
        if (value[0] < 'A' || value[0] > 'z' || value[1] != '\0')
            return formatAllocated(messageText(msgOptionLetterRange), value, name, 'A', '`');
        o.settings.partLetter = (char)toupper((unsigned char)value[0]);
        return nullptr;
    }

    static char* mount(OptionsFull& o, const OptionKeyRow& row, const char* name,
                       const char* value, unsigned line)
    {
        return o.applyMount(name, value);
    }

    // The clock offset is updated only when parsing succeeds.
    static char* timeOffset(OptionsFull& o, const OptionKeyRow& row, const char* name,
                            const char* value, unsigned line)
    {
        char* error = nullptr;
        o.settings.timeOffset = OptionsFull::parseTimeOffset(name, value, &error);
        if (error == nullptr)
            setLocalTimeOffset(o.settings.timeOffset);
        return error;
    }

    // The global memory limit is set only when the size parses without error.
    static char* memoryLimit(OptionsFull& o, const OptionKeyRow& row, const char* name,
                             const char* value, unsigned line)
    {
        char* error = nullptr;
        o.settings.memoryLimit = OptionsFull::parseSize(name, value, &error);
        if (error == nullptr)
            setMemoryLimit(o.settings.memoryLimit);
        return error;
    }

    static char* headsSectors(OptionsFull& o, const OptionKeyRow& row, const char* name,
                              const char* value, unsigned line)
    {
        return o.applyHeadsSectors(name, value);
    }

    // Three modes: 0 for "no", 1 for "yes", 2 for an explicit number. "63" gives mode 2 with value
    // 63; "yes" gives mode 1 and resets the value to 0.
    static char* fixFirstSector(OptionsFull& o, const OptionKeyRow& row, const char* name,
                                const char* value, unsigned line)
    {
        Settings& s = o.settings;
        char* error = nullptr;
        int yes;
        if (startsWithDigit(value)) {
            s.fixFirstSectorValue = (uint32_t)OptionsFull::checkRange(0, 4294967295ul, name, value, &error);
            s.fixFirstSectorMode = 2;
        } else if ((yes = parseYesNo(name, value, &error)) >= 0) {
            s.fixFirstSectorMode = yes;
            s.fixFirstSectorValue = 0;
        }
        return error;
    }

    // Same scheme as fixFirstSector with an 8-bit value: "128" gives mode 2 with value 128, while
    // "no" gives mode 0 and value 0.
    static char* fixDiskNumber(OptionsFull& o, const OptionKeyRow& row, const char* name,
                               const char* value, unsigned line)
    {
        Settings& s = o.settings;
        char* error = nullptr;
        int yes;
        if (startsWithDigit(value)) {
            s.fixDiskNumberValue = (uint8_t)OptionsFull::checkRange(0, 255, name, value, &error);
            s.fixDiskNumberMode = 2;
        } else if ((yes = parseYesNo(name, value, &error)) >= 0) {
            s.fixDiskNumberMode = yes;
            s.fixDiskNumberValue = 0;
        }
        return error;
    }

    // A number must be at least 10; "yes" stands for that minimum of 10, and "no" stores 0.
    static char* beep(OptionsFull& o, const OptionKeyRow& row, const char* name,
                      const char* value, unsigned line)
    {
        char* error = nullptr;
        int yes;
        if (startsWithDigit(value))
            o.settings.beepInterval = (int)OptionsFull::checkRange(10, 2147483647ul, name, value, &error);
        else if ((yes = parseYesNo(name, value, &error)) >= 0)
            o.settings.beepInterval = yes ? 10 : 0;
        return error;
    }

    // The count must lie between 1 and 1000.
    static char* fileCount(OptionsFull& o, const OptionKeyRow& row, const char* name,
                           const char* value, unsigned line)
    {
        char* error = nullptr;
        o.settings.fileCount = (int)OptionsFull::checkRange(1, 1000, name, value, &error);
        return error;
    }
};

namespace {

typedef OptionKeyParsers P;

// A row with no flag or name field; its target and field are 0 and unused, and emptyName holds a
// placeholder message the parser never reads.
constexpr OptionKeyRow row(int key, int given, OptionKeyParser parse,
                           InterfaceLock lock = kUnlocked)
{
    return { key, given, lock, parse, nullptr, nullptr, msgOptionFileNameInvalid, 0, 0 };
}

// Every yes/no key shares the yesNo parser; only the member pointer differs.
constexpr OptionKeyRow yesNoRow(int key, int given, bool Settings::*flag)
{
    return { key, given, kUnlocked, P::yesNo, flag, nullptr, msgOptionFileNameInvalid, 0, 0 };
}

// The parser defaults to fileName; the Windows directory row passes upperCaseFileName instead.
constexpr OptionKeyRow nameRow(int key, int given, char* Settings::*name, ProgramMessage empty,
                               OptionKeyParser parse = P::fileName)
{
    return { key, given, kUnlocked, parse, nullptr, name, empty, 0, 0 };
}

// The support keys mark their target's own given flags.
constexpr OptionKeyRow supportRow(int key, int target, int field)
{
    // The given index is -1 because applySupportKey marks the target's own given flags, not one in
    // settings.given.
    return { key, -1, kUnlocked, P::support, nullptr, nullptr, msgOptionFileNameInvalid, target,
             field };
}

// In the order of the keys: a key's row is kKeyRows[key].
constexpr OptionKeyRow kKeyRows[] = {
    row(kKeyLang, kGivenLanguage, P::language, kLockedOnceGiven),
    row(kKeyUtf8, kGivenUtf8, P::utf8, kLockedOnceGiven),
    supportRow(kKeyDisk, kTargetPlain, kFieldDisk),
    row(kKeyStdAccess, -1, P::stdAccess),
    supportRow(kKeyFloppy, kTargetPlain, kFieldFloppy),
    supportRow(kKeyDevice, kTargetPlain, kFieldDevice),
    supportRow(kKeyRawFile, kTargetPlain, kFieldRawFile),
    supportRow(kKeyNewRawFile, kTargetPlain, kFieldNewRawFile),
    supportRow(kKeyMainPart, kTargetPlain, kFieldMainPart),
    supportRow(kKeyExtPart, kTargetPlain, kFieldExtPart),
    row(kKeyMaxSize, -1, P::maxSize),
    row(kKeyFile, -1, P::file),
    yesNoRow(kKeyAutomaticNaming, kGivenAutomaticNaming, &Settings::automaticNaming),
    row(kKeyDefLevel, kGivenCompressionLevel, P::level),
    row(kKeyMouse, kGivenMouse, P::mouse, kLockedOnceBuilt),
    yesNoRow(kKeyCheckDrive, kGivenCheckDrive, &Settings::checkDrive),
    yesNoRow(kKeyVerifyDiskWrite, kGivenVerifyDiskWrite, &Settings::verifyDiskWrite),
    yesNoRow(kKeyVerifyFileWrite, kGivenVerifyFileWrite, &Settings::verifyFileWrite),
    yesNoRow(kKeyVerifyFreeSize, kGivenVerifyFreeSize, &Settings::verifyFreeSize),
    { kKeyTestDiskSize, -1, kUnlocked, P::testDiskSize, &Settings::testAllDisks, nullptr,
      msgOptionFileNameInvalid, 0, 0 },
    row(kKeyFilesystem, kGivenFilesystem, P::filesystem),
    nameRow(kKeySwapDir, kGivenSwapDir, &Settings::swapDirectory, msgOptionDirectoryInvalid),
    row(kKeyUserInterface, kGivenInterface, P::userInterface, kLockedOnceBuilt),
    row(kKeyQuit, kGivenQuit, P::quit),
    yesNoRow(kKeyReboot, kGivenReboot, &Settings::reboot),
    supportRow(kKeyWindowsDisk, kTargetWindows, kFieldDisk),
    supportRow(kKeyWindowsFloppy, kTargetWindows, kFieldFloppy),
    supportRow(kKeyWindowsDevice, kTargetWindows, kFieldDevice),
    supportRow(kKeyWindowsRawFile, kTargetWindows, kFieldRawFile),
    supportRow(kKeyWindowsMainPart, kTargetWindows, kFieldMainPart),
    supportRow(kKeyWindowsExtPart, kTargetWindows, kFieldExtPart),
    nameRow(kKeyWindowsDir, kGivenWindowsDir, &Settings::windowsDirectory,
            msgOptionDirectoryInvalid, P::upperCaseFileName),
    row(kKeyPartLetter, kGivenPartLetter, P::partLetter),
    supportRow(kKeyBootDisk, kTargetBoot, kFieldDisk),
    supportRow(kKeyBootFloppy, kTargetBoot, kFieldFloppy),
    supportRow(kKeyBootDevice, kTargetBoot, kFieldDevice),
    supportRow(kKeyBootRawFile, kTargetBoot, kFieldRawFile),
    supportRow(kKeyBootMainPart, kTargetBoot, kFieldMainPart),
    supportRow(kKeyBootExtPart, kTargetBoot, kFieldExtPart),
    nameRow(kKeyBootEntry, kGivenBootEntry, &Settings::bootEntry, msgOptionBootEntryInvalid),
    nameRow(kKeyBootBcdFile, kGivenBootBcdFile, &Settings::bootBcdFile, msgOptionBcdFileInvalid),
    supportRow(kKeySourceDisk, kTargetSource, kFieldDisk),
    supportRow(kKeySourceFloppy, kTargetSource, kFieldFloppy),
    supportRow(kKeySourceDevice, kTargetSource, kFieldDevice),
    supportRow(kKeySourceRawFile, kTargetSource, kFieldRawFile),
    supportRow(kKeySourceMainPart, kTargetSource, kFieldMainPart),
    supportRow(kKeySourceExtPart, kTargetSource, kFieldExtPart),
    supportRow(kKeyDestDisk, kTargetDest, kFieldDisk),
    supportRow(kKeyDestFloppy, kTargetDest, kFieldFloppy),
    supportRow(kKeyDestDevice, kTargetDest, kFieldDevice),
    supportRow(kKeyDestRawFile, kTargetDest, kFieldRawFile),
    supportRow(kKeyDestNewRawFile, kTargetDest, kFieldNewRawFile),
    supportRow(kKeyDestMainPart, kTargetDest, kFieldMainPart),
    supportRow(kKeyDestExtPart, kTargetDest, kFieldExtPart),
    yesNoRow(kKeyOnlyIfSame, kGivenOnlyIfSame, &Settings::onlyIfSame),
    row(kKeyMount, -1, P::mount),
    row(kKeyGmt, kGivenTimeOffset, P::timeOffset),
    yesNoRow(kKeyAskFirstMedia, kGivenAskFirstMedia, &Settings::askFirstMedia),
    yesNoRow(kKeyCheckFilesExist, kGivenCheckFilesExist, &Settings::checkFilesExist),
    row(kKeyMaxMemSize, kGivenMemoryLimit, P::memoryLimit),
    yesNoRow(kKeyEmptyFiles, kGivenEmptyFiles, &Settings::emptyFiles),
    yesNoRow(kKeyNoCrc, kGivenNoCrc, &Settings::noCrc),
    row(kKeyHeadsSectors, kGivenHeadsSectors, P::headsSectors),
    row(kKeyFixFirstSector, kGivenFixFirstSector, P::fixFirstSector),
    row(kKeyFixDiskNumber, kGivenFixDiskNumber, P::fixDiskNumber),
    row(kKeyBeep, kGivenBeep, P::beep),
    nameRow(kKeyExploreScript, kGivenExploreScript, &Settings::exploreScript,
            msgOptionFileNameInvalid),
    nameRow(kKeyLogFile, kGivenLogFile, &Settings::logFileName, msgOptionFileNameInvalid),
    nameRow(kKeyCfgFile, kGivenCfgFile, &Settings::cfgFileName, msgOptionFileNameInvalid),
    row(kKeyNbFiles, kGivenFileCount, P::fileCount),
};

// Because applyOptionLine reads kKeyRows[key] without any search, this compile-time check on each
// row's key against kKeyCount keeps a misplaced or missing row from applying another key's parser.
static_assert(rowsFollowTheirIndex(kKeyRows, &OptionKeyRow::key, kKeyCount),
              "one row per options-file key, in the order of the keys");

}  // namespace

// An options file of this size or more is refused.
static const uint64_t kOptionsFileLimit = 1024 * 1024;

// A load failure goes to optionError only when stopOnReadError is set, and is then shown and
// freed, returning false. A loaded text is applied in full; an error from it goes to optionError,
// yet true is still returned because the file was read.
bool OptionsFull::readOptionsFile(const char* name, IO_File* file, bool stopOnReadError)
{
    bool isMessage;
    // isMessage tells whether text holds the file's contents or an error message; either way the
    // caller frees it.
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

// The loop's only exit is a negative key from readOptionLine or an error from a line. The message
// left with a negative key is returned as is, and readOptionsFile treats null as success.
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
        // An over-budget line is reported as a file read error built from EFBIG's text and the
        // file name.
        if (key == kOptionLineTooLarge)
            return formatErrorMessage(messageText(msgTextFileReadError), ioErrorText(EFBIG), name,
                                      true, messageWidth());
        if (key < 0)
            return message;
        // The value is freed right after its line is applied, so any parser that keeps a name must
        // store its own copy.
        char* error = applyOptionLine(key, value, line);
        free(value);
        if (error != nullptr)
            return error;
    }
}

char* OptionsFull::applySupportKey(int target, int field, const char* key, const char* value,
                                   unsigned line)
{
    // The target is changed in place, so the given flags set by earlier lines for the same target
    // take part in the checks below.
    T_SupportTarget& t = settings.targets[target];
    char* error = nullptr;
    bool* given;
    switch (field) {
    case kFieldDisk: given = &t.diskGiven; break;
    case kFieldFloppy: given = &t.floppyGiven; break;
    case kFieldDevice: given = &t.deviceGiven; break;
    case kFieldMainPart: given = &t.mainPartGiven; break;
    case kFieldExtPart: given = &t.extPartGiven; break;
    // Raw file and new raw file share rawFileGiven, so a target may name only one of the two, and
    // only once.
    default: given = &t.rawFileGiven; break;
    }
    // The flag is marked before the value is checked, so a line that fails its range check still
    // counts as given.
    markGiven(given, key, &error);
    if (error != nullptr)
        return error;

    // One kind of support per target.
    if (field <= kFieldNewRawFile) {
        // Each given flag adds 1: "disk=0" then "floppy=1" for the same target sums to 2 and is
        // refused.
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
        // An empty name is refused with the line number, like the other file-name keys.
        if (*value == '\0')
            return formatAllocated(messageText(msgOptionFileNameInvalid), line);
        t.rawFile = duplicateString(value);
        // Records which of the two raw-file keys filled the name.
        t.rawFileNew = field == kFieldNewRawFile;
        break;
    case kFieldMainPart:
        // A main partition number starts at 1 and may take any 32-bit value; an extended one runs
        // from 1 to 255.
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
    // "2:0/1,5" gives drive 2 on disk 0, main 1, extended 5; "2:0/3" gives main 3 with no extended
    // part; "2:" followed by anything else is read as a device.
    const char* colon = strchr(value, ':');
    if (colon == nullptr)
        return formatAllocated(messageText(msgOptionMountFormat), key, value);

    char* error = nullptr;
    T_DescriptionMount mount;
    // Zeroing leaves devicePath null for disk mounts, so the free after addMount is harmless for
    // them.
    memset(&mount, 0, sizeof(mount));
    char* drive = copyPart(value, colon);
    mount.mountNumber = (int)checkRange(0, 2147483647ul, messageText(msgOptionMountDrivePart),
                                            drive, &error);
    free(drive);
    if (error != nullptr)
        return error;

    // Blanks after the colon are skipped, so "2: 0/1" parses like "2:0/1".
    const char* rest = skipBlanks(colon + 1);
    const char* slash = strchr(rest, '/');
    // A value that starts with a digit but has no slash takes the device branch.
    if (startsWithDigit(rest) && slash != nullptr) {
        mount.kind = 0;
        char* disk = copyPart(rest, slash);
        mount.diskNumber = (uint8_t)checkRange(0, 127, messageText(msgOptionMountDiskPart), disk, &error);
        free(disk);
        if (error != nullptr)
            return error;
        const char* comma = strchr(slash + 1, ',');
        // With a comma the main number must lie between 1 and 4; without one it may take any
        // 32-bit value from 1 up.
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
        // A device value that checkDeviceValue rejects is reported with the general mount format
        // message.
        if (mount.devicePath == nullptr)
            return formatAllocated(messageText(msgOptionMountFormat), key, value);
    }
    // devicePath is freed just after, so addMount must not keep that pointer.
    addMount(mount);
    free(mount.devicePath);
    return nullptr;
}

// A word picks a mode by its list index ("default" 0 to "parttable" 3). "255/63" stores mode 0
// with 255 heads and 63 sectors, but only after both parts pass, so a bad sector count leaves the
// earlier geometry.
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

// Once currentUserInterface exists, a locked key is skipped with no error and without marking its
// given flag. A kLockedOnceBuilt key is always ignored, and a kLockedOnceGiven key only after it
// was given; the lock test comes first so an ignored line marks nothing.
char* OptionsFull::applyOptionLine(int key, char* rawValue, unsigned line)
{
    const OptionKeyRow& row = kKeyRows[key];
    const char* name = kOptionKeys[key];
    const char* value = skipBlanks(rawValue);

    if (currentUserInterface != nullptr) {
        if (row.lock == kLockedOnceBuilt)
            return nullptr;
        if (row.lock == kLockedOnceGiven && settings.given[row.given])
            return nullptr;
    }
    // Rows with -1 leave marking to their parser or allow repeats; for the others a second line
    // with the same key stops the text here.
    if (row.given >= 0) {
        char* error = nullptr;
        markGiven(&settings.given[row.given], name, &error);
        if (error != nullptr)
            return error;
    }
    return row.parse(*this, row, name, value, line);
}
