// CommandLineSwitches.cpp -- the switches of the command line, one row
// each, and the scan that applies them in their order.
#include "program/options/OptionsFull.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/Language.h"
#include "host/TerminalLocale.h"
#include "program/base/ActionNumbers.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionTableChecks.h"

namespace {

// The labels of the given flags that several switches share.
const char kLabelAction[] = "-a|-b|-c|-d|-e|-g|-i|-k|-m|-n|-r|-s|-t|-u|-v|-w|-x|-z";
// The shared labels are what markGiven names for every switch of a group, so switches of one group
// share one given flag and one message.
const char kLabelUtf8[] = "utf8|noutf8";
const char kLabelMouse[] = "-nm|-cm|-pm";
const char kLabelInterface[] = "-bui|-cui|-tui|-buix|-tuix";

// Keeps only the first error of the scan; each later one is freed.
void keepFirst(char** pending, char* error)
{
    if (*pending == nullptr)
        *pending = error;
    else
        free(error);
}

typedef OptionsFull::T_Settings Settings;

// What the scan keeps from one switch to the next: where it stores, and
// the given flags of the settings that only a switch sets.
struct T_SwitchScan
{
    // The options whose setters some switches call, such as setCfgFileName for -cfg.
    OptionsFull* options;
    Settings* settings;
    OptionsFull::T_CommandLine* result;
    // Given flags for switches that set nothing else marked as given; markGiven uses them like the
    // settings' flags.
    bool optionsFileGiven;
    bool terminalGiven;
    bool forceGiven;
    bool driveMarkerGiven;
    bool partitionMarkerGiven;
    bool deviceMarkerGiven;
    bool confirmGiven;
    bool cfgGiven;
};

// Forward declaration, since SwitchApplier takes the row that holds it.
struct SwitchRow;
// Applies one switch: argument is the switch as typed, value the argument
// that follows it (null for a switch that takes none), position the
// switch's index on the line.
typedef void (*SwitchApplier)(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                              const char* value, int position);

// One switch: the action it chooses, its given flag (the action flag for
// an action switch, a flag shared with its key, or one of its own) and
// the label that flag is refused with, the message when its argument is
// missing, and what it sets.
struct SwitchRow
{
    // Must equal the row's position in kSwitchRows; the static_assert below checks it.
    int index;                   // OptionSwitch
    // An action row has its own action; other rows carry kActionOptionsFile, which givenFlag uses
    // to tell action rows apart.
    int action;                  // ActionNumber; kActionOptionsFile for the others
    int given;                   // kGiven..., -1: none shared
    bool T_SwitchScan::*own;     // a flag of its own, or null
    const char* label;           // null: the switch as typed
    // When not negative, the switch consumes the next argument, and this message is kept when that
    // argument is absent.
    int missing;                 // ProgramMessage; -1: takes no argument
    SwitchApplier apply;
    bool Settings::*flag;        // a yes/no setting...
    int Settings::*number;       // ...a number...
    char* Settings::*name;       // ...or a name that the switch sets
    // The value flag and number rows store; for -utf8 and -noutf8 it chooses on or off.
    int value;
};

// Each switch's behaviour is its row of kSwitchRows below.
struct SwitchAppliers
{
    static void action(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                       const char* value, int position)
    {
        scan.settings->action = row.action;
    }

    static void help(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                     const char* value, int position)
    {
        scan.result->help = true;
    }

    // Any nonzero row value stores true.
    static void flag(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                     const char* value, int position)
    {
        scan.settings->*row.flag = row.value != 0;
    }

    static void number(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                       const char* value, int position)
    {
        scan.settings->*row.number = row.value;
    }

    // Sets the global UTF-8 output choice and marks the language as chosen.
    static void utf8(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                     const char* value, int position)
    {
        utf8Output = row.value != 0;
        markLanguageChosen(true);
    }

    static void language(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                         const char* value, int position)
    {
        char* error = nullptr;
        // The argument's index in the list becomes the language kind; a negative result keeps the
        // checker's error and changes nothing.
        int kind = OptionsFull::checkList("en|fr_2|fr", argument, value, &error, 0, nullptr);
        if (kind < 0) {
            keepFirst(&scan.result->error, error);
            return;
        }
        setLanguage(kind);
        convertHelpTexts(kind);
        markLanguageChosen(true);
        scan.settings->languageKind = kind;
    }

    static void beepValue(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                          const char* value, int position)
    {
        char* error = nullptr;
        // The value follows "-beep=" inside the switch itself; seconds must lie from 10 to
        // 2147483647, else the first error is kept and the interval stays as it was.
        unsigned long seconds = OptionsFull::checkRange(10, 2147483647ul, "-beep=",
                                                        argument + strlen("-beep="), &error);
        if (error != nullptr)
            keepFirst(&scan.result->error, error);
        else
            scan.settings->beepInterval = (int)seconds;
    }

    static void optionsFile(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                            const char* value, int position)
    {
        // Frees any earlier name before storing a copy of the new one.
        free(scan.result->optionsFile);
        scan.result->optionsFile = duplicateString(value);
    }

    static void terminal(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                         const char* value, int position)
    {
        // Keeps the argv pointer itself, uncopied, and the switch's position for the relaunch.
        scan.result->terminal = value;
        scan.result->termPosition = position;
    }

    static void driveMarker(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                            const char* value, int position)
    {
        // Shared by the three marker switches: the row's name member chooses which setting is
        // replaced by the joined path.
        char** stored = &(scan.settings->*row.name);
        free(*stored);
        *stored = joinPath("", value, true);
    }

    // A partition marker and a device marker name the same thing twice.
    static void supportMarker(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                              const char* value, int position)
    {
        // The second marker is stored before the conflict is reported, so both names stay set.
        driveMarker(scan, row, argument, value, position);
        if (scan.settings->partitionMarker != nullptr && scan.settings->deviceMarker != nullptr)
            keepFirst(&scan.result->error, duplicateString(messageText(msgOptionMarkersTogether)));
    }

    static void cfgFile(T_SwitchScan& scan, const SwitchRow& row, const char* argument,
                        const char* value, int position)
    {
        scan.options->setCfgFileName(value);
    }
};

typedef SwitchAppliers A;

// Every action row shares the action given flag and its label, so two action switches are refused
// as one group.
constexpr SwitchRow actionRow(int index, int action)
{
    return { index, action, -1, nullptr, kLabelAction, -1, A::action, nullptr, nullptr, nullptr, 0 };
}

// For switches that take no argument.
constexpr SwitchRow row(int index, int given, const char* label, SwitchApplier apply, int value = 0)
{
    return { index, kActionOptionsFile, given, nullptr, label, -1, apply, nullptr, nullptr, nullptr,
             value };
}

// A switch followed by its argument; its given flag is marked even when
// the argument is missing.
constexpr SwitchRow argumentRow(int index, ProgramMessage missing, int given,
                                bool T_SwitchScan::*own, SwitchApplier apply,
                                char* Settings::*name = nullptr)
{
    return { index, kActionOptionsFile, given, own, nullptr, missing, apply, nullptr, nullptr, name,
             0 };
}

// Carries a yes/no value for A::flag to store.
constexpr SwitchRow flagRow(int index, int given, bool T_SwitchScan::*own, bool Settings::*flag,
                            bool value)
{
    return { index, kActionOptionsFile, given, own, nullptr, -1, A::flag, flag, nullptr, nullptr,
             value };
}

// Carries a number for A::number to store.
constexpr SwitchRow numberRow(int index, int given, const char* label, int Settings::*number,
                              int value)
{
    return { index, kActionOptionsFile, given, nullptr, label, -1, A::number, nullptr, number,
             nullptr, value };
}

typedef T_SwitchScan S;

// In the order of the switches: a switch's row is kSwitchRows[switch].
constexpr SwitchRow kSwitchRows[] = {
    row(kSwitchQuestion, -1, nullptr, A::help),
    row(kSwitchH, -1, nullptr, A::help),
    row(kSwitchHelp, -1, nullptr, A::help),
    actionRow(kSwitchA, kActionGeometry),
    actionRow(kSwitchB, kActionBootsectFiles),
    actionRow(kSwitchC, kActionCopyElement),
    actionRow(kSwitchD, kActionCopyBackup),
    actionRow(kSwitchE, kActionExplorePartition),
    argumentRow(kSwitchF, msgOptionFileMissing, -1, &S::optionsFileGiven, A::optionsFile),
    actionRow(kSwitchG, kActionBootPartition),
    actionRow(kSwitchI, kActionDriverInformation),
    actionRow(kSwitchK, kActionBootSectorCopy),
    argumentRow(kSwitchL, msgOptionLanguageMissing, kGivenLanguage, nullptr, A::language),
    actionRow(kSwitchM, kActionSimulate),
    actionRow(kSwitchN, kActionNtfsFiles),
    actionRow(kSwitchR, kActionRestore),
    actionRow(kSwitchS, kActionSave),
    actionRow(kSwitchT, kActionCheck),
    actionRow(kSwitchU, kActionMountedDevices),
    actionRow(kSwitchV, kActionExploreBackup),
    actionRow(kSwitchW, kActionBootConfiguration),
    actionRow(kSwitchX, kActionMarkerFiles),
    actionRow(kSwitchZ, kActionBadSectors),
    row(kSwitchUtf8, kGivenUtf8, kLabelUtf8, A::utf8, true),
    row(kSwitchNoUtf8, kGivenUtf8, kLabelUtf8, A::utf8, false),
    numberRow(kSwitchNm, kGivenMouse, kLabelMouse, &Settings::mouseMode, 0),
    numberRow(kSwitchCm, kGivenMouse, kLabelMouse, &Settings::mouseMode, 1),
    numberRow(kSwitchPm, kGivenMouse, kLabelMouse, &Settings::mouseMode, 2),
    numberRow(kSwitchBui, kGivenInterface, kLabelInterface, &Settings::interfaceKind,
              kInterfaceTextBios),
    numberRow(kSwitchCui, kGivenInterface, kLabelInterface, &Settings::interfaceKind,
              kInterfaceConsole),
    numberRow(kSwitchTui, kGivenInterface, kLabelInterface, &Settings::interfaceKind,
              kInterfaceText),
    numberRow(kSwitchBuix, kGivenInterface, kLabelInterface, &Settings::interfaceKind,
              kInterfaceTextBiosExtended),
    numberRow(kSwitchTuix, kGivenInterface, kLabelInterface, &Settings::interfaceKind,
              kInterfaceTextExtended),
    flagRow(kSwitchNcd, kGivenCheckDrive, nullptr, &Settings::checkDrive, false),
    flagRow(kSwitchNcs, kGivenVerifyFreeSize, nullptr, &Settings::verifyFreeSize, false),
    flagRow(kSwitchTds, kGivenTestSize, nullptr, &Settings::testAllDisks, true),
    flagRow(kSwitchNvd, kGivenVerifyDiskWrite, nullptr, &Settings::verifyDiskWrite, false),
    flagRow(kSwitchVd, kGivenVerifyDiskWrite, nullptr, &Settings::verifyDiskWrite, true),
    flagRow(kSwitchNvf, kGivenVerifyFileWrite, nullptr, &Settings::verifyFileWrite, false),
    flagRow(kSwitchVf, kGivenVerifyFileWrite, nullptr, &Settings::verifyFileWrite, true),
    argumentRow(kSwitchTerm, msgOptionTerminalMissing, -1, &S::terminalGiven, A::terminal),
    numberRow(kSwitchBeep, kGivenBeep, nullptr, &Settings::beepInterval, 10),
    row(kSwitchBeepValue, kGivenBeep, nullptr, A::beepValue),
    flagRow(kSwitchForce, -1, &S::forceGiven, &Settings::force, true),
    argumentRow(kSwitchFf, msgOptionDriveMarkerMissing, -1, &S::driveMarkerGiven, A::driveMarker,
                &Settings::driveMarker),
    argumentRow(kSwitchFp, msgOptionPartitionMarkerMissing, -1, &S::partitionMarkerGiven,
                A::supportMarker, &Settings::partitionMarker),
    argumentRow(kSwitchFd, msgOptionDeviceMarkerMissing, -1, &S::deviceMarkerGiven,
                A::supportMarker, &Settings::deviceMarker),
    flagRow(kSwitchFnc, -1, &S::confirmGiven, &Settings::confirmFoundSupport, false),
    argumentRow(kSwitchCfg, msgOptionCfgFileMissing, -1, &S::cfgGiven, A::cfgFile),
    flagRow(kSwitchNoCrc, kGivenNoCrc, nullptr, &Settings::noCrc, true),
};
// Checked at compile time, so kSwitchRows can be indexed directly by the switch found.
static_assert(rowsFollowTheirIndex(kSwitchRows, &SwitchRow::index, kSwitchCount),
              "one row per switch, in the order of the switches");

// Counts, for each action from kActionSave to kLastAction, the rows choosing it; any count other
// than 1 fails the assertion below.
constexpr bool eachActionHasOneSwitch()
{
    for (int action = kActionSave; action <= kLastAction; action++) {
        int switches = 0;
        for (const SwitchRow& row : kSwitchRows)
            switches += row.action == action;
        if (switches != 1)
            return false;
    }
    return true;
}
static_assert(eachActionHasOneSwitch(), "every action is chosen by one switch");

// The switch an argument names, or -1 (its error kept).
int findSwitch(const char* argument, const bool* enabled, T_SwitchScan& scan)
{
    char** pending = &scan.result->error;
    // An argument without a leading "-" or "/" is an unknown argument; only the first such error
    // is kept.
    if (argument[0] != '-' && argument[0] != '/') {
        if (*pending == nullptr)
            *pending = formatAllocated(messageText(msgOptionUnknownArgument), argument);
        return -1;
    }
    char* error = nullptr;
    // The name after the prefix is matched with "=" as separator, limited to the switches the
    // setup enables.
    int index = OptionsFull::checkList(kSwitchList, nullptr, argument + 1, &error, '=', enabled);
    if (index < 0)
        keepFirst(pending, error);
    return index;
}

// Action rows use actionGiven, shared rows the settings' flag, others their own flag; null for
// rows with neither, such as help.
bool* givenFlag(const SwitchRow& row, T_SwitchScan& scan)
{
    if (row.action != kActionOptionsFile)
        return &scan.result->actionGiven;
    if (row.given >= 0)
        return &scan.settings->given[row.given];
    return row.own != nullptr ? &(scan.*row.own) : nullptr;
}

}  // namespace

void OptionsFull::scanCommandLine(int argc, char** argv, T_CommandLine* result)
{
    // Cleared here too, so the result never holds a previous scan.
    memset(result, 0, sizeof(*result));
    result->termPosition = -1;
    T_SwitchScan scan;
    memset(&scan, 0, sizeof(scan));
    scan.options = this;
    scan.settings = &settings;
    scan.result = result;

    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // An unknown switch is skipped after keeping its error; the scan goes on.
        int index = findSwitch(argument, setup.switchEnabled, scan);
        if (index < 0)
            continue;
        const SwitchRow& row = kSwitchRows[index];
        bool* given = givenFlag(row, scan);
        // The flag is marked before the argument is read, so a switch whose argument is missing
        // still counts as given.
        if (given != nullptr)
            markGiven(given, row.label != nullptr ? row.label : argument, &result->error);
        int position = i;
        const char* value = nullptr;
        if (row.missing >= 0) {
            // The scan ends at a switch whose argument is missing.
            if (i + 1 >= argc) {
                keepFirst(&result->error,
                          duplicateString(messageText((ProgramMessage)row.missing)));
                return;
            }
            // The switch's argument is consumed, so the loop does not scan it as a switch.
            value = argv[++i];
        }
        // The applier receives the switch's own index, not its argument's.
        row.apply(scan, row, argument, value, position);
    }
}
