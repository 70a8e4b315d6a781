// CommandLine.cpp -- the switches of the command line, the -f options file,
// the interface and the action, then the drop of every setting that the
// action does not use.
#include "program/options/OptionsFull.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/JoinPath.h"
#include "foundation/Language.h"
#include "foundation/MessagePair.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "host/StartupHooks.h"
#include "host/TerminalLaunch.h"
#include "host/TerminalLocale.h"
#include "imaging/supports/ResidentDriver.h"
#include "program/base/ActionNumbers.h"
#include "program/base/ProgramMessages.h"

namespace {

// The labels of the given flags that several switches share.
const char kLabelAction[] = "-a|-b|-c|-d|-e|-g|-i|-k|-m|-n|-r|-s|-t|-u|-v|-w|-x|-z";
const char kLabelUtf8[] = "utf8|noutf8";
const char kLabelMouse[] = "-nm|-cm|-pm";
const char kLabelInterface[] = "-bui|-cui|-tui|-buix|-tuix";

// The action of each action switch, 0 for the others.
int switchAction(int index)
{
    switch (index) {
    case kSwitchS: return 1;
    case kSwitchR: return 2;
    case kSwitchC: return 3;
    case kSwitchT: return 4;
    case kSwitchD: return 5;
    case kSwitchU: return 6;
    case kSwitchW: return 7;
    case kSwitchA: return 8;
    case kSwitchK: return 9;
    case kSwitchB: return 10;
    case kSwitchZ: return 11;
    case kSwitchE: return 12;
    case kSwitchV: return 13;
    case kSwitchG: return 14;
    case kSwitchM: return 15;
    case kSwitchI: return 16;
    case kSwitchN: return 17;
    case kSwitchX: return 18;
    default: return 0;
    }
}

// The message when a switch that needs an argument ends the line.
int missingArgumentMessage(int index)
{
    switch (index) {
    case kSwitchF: return msgOptionFileMissing;
    case kSwitchL: return msgOptionLanguageMissing;
    case kSwitchTerm: return msgOptionTerminalMissing;
    case kSwitchFf: return msgOptionDriveMarkerMissing;
    case kSwitchFp: return msgOptionPartitionMarkerMissing;
    case kSwitchFd: return msgOptionDeviceMarkerMissing;
    case kSwitchCfg: return msgOptionCfgFileMissing;
    default: return -1;
    }
}

void keepFirst(char** pending, char* error)
{
    if (*pending == nullptr)
        *pending = error;
    else
        free(error);
}

const char* const kMainPartKeys[kTargetCount] = {
    "main_part=", "windows_main_part=", "boot_main_part=", "source_main_part=", "dest_main_part="
};

typedef OptionsFull::T_Settings Settings;

// What the scan keeps from one switch to the next: its result, and the
// given flags of the settings that only a switch sets.
struct T_SwitchScan
{
    OptionsFull::T_CommandLine* result;
    bool optionsFileGiven;
    bool terminalGiven;
    bool forceGiven;
    bool driveMarkerGiven;
    bool partitionMarkerGiven;
    bool deviceMarkerGiven;
    bool confirmGiven;
    bool cfgGiven;
};

// The switch an argument names, or -1 (its error kept).
int findSwitch(const char* argument, const bool* enabled, T_SwitchScan& scan)
{
    char** pending = &scan.result->error;
    if (argument[0] != '-' && argument[0] != '/') {
        if (*pending == nullptr)
            *pending = formatAllocated(messageText(msgOptionUnknownArgument), argument);
        return -1;
    }
    char* error = nullptr;
    int index = OptionsFull::checkList(kSwitchList, nullptr, argument + 1, &error, '=', enabled);
    if (index < 0)
        keepFirst(pending, error);
    return index;
}

// The given flag of a switch that takes an argument, or null.
bool* argumentSwitchFlag(int index, Settings& s, T_SwitchScan& scan)
{
    switch (index) {
    case kSwitchF: return &scan.optionsFileGiven;
    case kSwitchL: return &s.given[kGivenLanguage];
    case kSwitchTerm: return &scan.terminalGiven;
    case kSwitchFf: return &scan.driveMarkerGiven;
    case kSwitchFp: return &scan.partitionMarkerGiven;
    case kSwitchFd: return &scan.deviceMarkerGiven;
    case kSwitchCfg: return &scan.cfgGiven;
    default: return nullptr;
    }
}

// A switch with an argument takes the next one into *value (null for the
// others); false when the line ends before it, which ends the scan.
bool takeSwitchArgument(int index, int argc, char** argv, int* position, const char** value,
                        Settings& s, T_SwitchScan& scan)
{
    *value = nullptr;
    bool* flag = argumentSwitchFlag(index, s, scan);
    if (flag != nullptr)
        OptionsFull::markGiven(flag, argv[*position], &scan.result->error);
    int missing = missingArgumentMessage(index);
    if (missing < 0)
        return true;
    if (*position + 1 >= argc) {
        keepFirst(&scan.result->error, duplicateString(messageText((ProgramMessage)missing)));
        return false;
    }
    *value = argv[++*position];
    return true;
}

// -l, utf8, the mouse and the interface; false for another switch.
bool applyInterfaceSwitch(int index, const char* argument, const char* value, Settings& s,
                          T_SwitchScan& scan)
{
    char** pending = &scan.result->error;
    switch (index) {
    case kSwitchL: {
        char* error = nullptr;
        int kind = OptionsFull::checkList("en|fr_2|fr", argument, value, &error, 0, nullptr);
        if (kind < 0) {
            keepFirst(pending, error);
            return true;
        }
        setLanguage(kind);
        convertHelpTexts(kind);
        markLanguageChosen(true);
        s.languageKind = kind;
        return true;
    }
    case kSwitchUtf8:
    case kSwitchNoUtf8:
        OptionsFull::markGiven(&s.given[kGivenUtf8], kLabelUtf8, pending);
        utf8Output = index == kSwitchUtf8;
        markLanguageChosen(true);
        return true;
    case kSwitchNm:
    case kSwitchCm:
    case kSwitchPm:
        OptionsFull::markGiven(&s.given[kGivenMouse], kLabelMouse, pending);
        s.mouseMode = index == kSwitchNm ? 0 : index == kSwitchCm ? 1 : 2;
        return true;
    case kSwitchCui:
    case kSwitchTui:
    case kSwitchBui:
    case kSwitchTuix:
    case kSwitchBuix:
        OptionsFull::markGiven(&s.given[kGivenInterface], kLabelInterface, pending);
        s.interfaceKind = index == kSwitchCui    ? kInterfaceConsole
                          : index == kSwitchTui  ? kInterfaceText
                          : index == kSwitchBui  ? kInterfaceTextBios
                          : index == kSwitchTuix ? kInterfaceTextExtended
                                                 : kInterfaceTextBiosExtended;
        return true;
    default:
        return false;
    }
}

// The checks and the run's yes/no settings; false for another switch.
bool applySettingSwitch(int index, const char* argument, Settings& s, T_SwitchScan& scan)
{
    char** pending = &scan.result->error;
    switch (index) {
    case kSwitchNcd:
        OptionsFull::markGiven(&s.given[kGivenCheckDrive], argument, pending);
        s.checkDrive = false;
        return true;
    case kSwitchNcs:
        OptionsFull::markGiven(&s.given[kGivenVerifyFreeSize], argument, pending);
        s.verifyFreeSize = false;
        return true;
    case kSwitchTds:
        OptionsFull::markGiven(&s.given[kGivenTestSize], argument, pending);
        s.testAllDisks = true;
        return true;
    case kSwitchNvd:
    case kSwitchVd:
        OptionsFull::markGiven(&s.given[kGivenVerifyDiskWrite], argument, pending);
        s.verifyDiskWrite = index == kSwitchVd;
        return true;
    case kSwitchNvf:
    case kSwitchVf:
        OptionsFull::markGiven(&s.given[kGivenVerifyFileWrite], argument, pending);
        s.verifyFileWrite = index == kSwitchVf;
        return true;
    case kSwitchBeep:
        OptionsFull::markGiven(&s.given[kGivenBeep], argument, pending);
        s.beepInterval = 10;
        return true;
    case kSwitchBeepValue: {
        OptionsFull::markGiven(&s.given[kGivenBeep], argument, pending);
        char* error = nullptr;
        unsigned long seconds = OptionsFull::checkRange(10, 2147483647ul, "-beep=",
                                                        argument + strlen("-beep="), &error);
        if (error != nullptr)
            keepFirst(pending, error);
        else
            s.beepInterval = (int)seconds;
        return true;
    }
    case kSwitchForce:
        OptionsFull::markGiven(&scan.forceGiven, argument, pending);
        s.force = true;
        return true;
    case kSwitchFnc:
        OptionsFull::markGiven(&scan.confirmGiven, argument, pending);
        s.confirmFoundSupport = false;
        return true;
    case kSwitchNoCrc:
        OptionsFull::markGiven(&s.given[kGivenNoCrc], argument, pending);
        s.noCrc = true;
        return true;
    default:
        return false;
    }
}

// Help, and the files, markers and terminal that switches name.
void applyFileSwitch(OptionsFull& options, int index, const char* value, int position,
                     Settings& s, T_SwitchScan& scan)
{
    OptionsFull::T_CommandLine* result = scan.result;
    switch (index) {
    case kSwitchQuestion:
    case kSwitchH:
    case kSwitchHelp:
        result->help = true;
        break;
    case kSwitchF:
        free(result->optionsFile);
        result->optionsFile = duplicateString(value);
        break;
    case kSwitchTerm:
        result->terminal = value;
        result->termPosition = position - 1;
        break;
    case kSwitchFf:
    case kSwitchFp:
    case kSwitchFd: {
        char** stored = index == kSwitchFf   ? &s.driveMarker
                        : index == kSwitchFp ? &s.partitionMarker
                                             : &s.deviceMarker;
        free(*stored);
        *stored = joinPath("", value, true);
        if (index != kSwitchFf && s.partitionMarker != nullptr && s.deviceMarker != nullptr)
            keepFirst(&result->error, duplicateString(messageText(msgOptionMarkersTogether)));
        break;
    }
    case kSwitchCfg:
        options.setCfgFileName(value);
        break;
    default:
        break;
    }
}

}  // namespace

void OptionsFull::scanCommandLine(int argc, char** argv, T_CommandLine* result)
{
    memset(result, 0, sizeof(*result));
    result->termPosition = -1;
    T_SwitchScan scan;
    memset(&scan, 0, sizeof(scan));
    scan.result = result;

    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        int index = findSwitch(argument, setup.switchEnabled, scan);
        if (index < 0)
            continue;
        const char* value;
        if (!takeSwitchArgument(index, argc, argv, &i, &value, settings, scan))
            return;
        int action = switchAction(index);
        if (action != kActionOptionsFile) {
            markGiven(&result->actionGiven, kLabelAction, &result->error);
            settings.action = action;
            continue;
        }
        if (!applyInterfaceSwitch(index, argument, value, settings, scan) &&
            !applySettingSwitch(index, argument, settings, scan))
            applyFileSwitch(*this, index, value, i, settings, scan);
    }
}

void OptionsFull::parseCommandLine(int argc, char** argv)
{
    T_Settings& s = settings;
    currentUserInterface = nullptr;
    detectLanguage();
    s.action = setup.defaultAction;
    s.timeOffset = 0;
    s.interfaceKind = setup.defaultInterface;

    T_CommandLine scan;
    memset(&scan, 0, sizeof(scan));
    scan.termPosition = -1;
    if (argc > 1)
        scanCommandLine(argc, argv, &scan);

    static const char* const kReplacement[] = { "-term", "no" };
    launchInTerminal(scan.terminal, argc, argv, scan.termPosition, 2, kReplacement);

    if (scan.help || scan.error != nullptr) {
        free(scan.optionsFile);
        free(s.driveMarker);
        free(s.partitionMarker);
        free(s.deviceMarker);
        s.driveMarker = s.partitionMarker = s.deviceMarker = nullptr;
        if (scan.help) {
            free(scan.error);
            showUsage();
        }
        optionError(scan.error);
    }

    if (scan.optionsFile != nullptr)
        readOptionsFile(scan.optionsFile, nullptr, true);

    if (mouseNeedsPolling() && s.mouseMode == 1)
        s.mouseMode = 2;
    setTerminalLocale(s.given[kGivenLanguage] || s.given[kGivenUtf8], languageIndex == 1,
                      utf8Output);

    if (s.interfaceKind == kInterfaceConsole)
        s.mouseMode = 0;
    if (setup.createInterface != nullptr)
        setup.createInterface(s.interfaceKind);

    if (!scan.actionGiven && setup.chooseAction != nullptr)
        s.action = setup.chooseAction(&scan.optionsFile, &s.partitionMarker, &s.deviceMarker,
                                      &s.driveMarker);

    if ((s.action == kActionSimulate || s.action == kActionDriverInformation) && !isResidentDriverLoaded())
        stopWithMessage(messageText(msgOptionNoResidentDriver), 0);

    free(scan.optionsFile);
    char* error = settleSettings();
    if (error != nullptr)
        optionError(error);
}

char* OptionsFull::settleSettings()
{
    T_Settings& s = settings;
    int action = s.action;
    bool supportAction = isSupportAction(action);
    bool fileAction = isFileAction(action);

    if (!supportAction || action == kActionCopyElement) {
        clearSupportTarget(kTargetPlain);
        s.compressionLevel = 0;
        s.given[kGivenCompressionLevel] = false;
        s.maxSizes.removeAll();
        s.onItself = false;
        if (action != kActionCopyElement) {
            s.filesystemType = 0;
            s.given[kGivenFilesystem] = false;
            s.withoutSwap = false;
            free(s.swapDirectory);
            s.swapDirectory = nullptr;
            s.given[kGivenSwapDir] = false;
        }
    }
    if (action != kActionCopyElement) {
        clearSupportTarget(kTargetSource);
        clearSupportTarget(kTargetDest);
    }
    if (action != kActionMountedDevices) {
        free(s.windowsDirectory);
        s.windowsDirectory = nullptr;
        s.partLetter = 0;
        s.given[kGivenPartLetter] = false;
        clearSupportTarget(kTargetWindows);
    }
    if (action != kActionBootConfiguration) {
        free(s.bootEntry);
        free(s.bootBcdFile);
        s.bootEntry = s.bootBcdFile = nullptr;
        clearSupportTarget(kTargetBoot);
    }
    if (action == kActionBootsectFiles || action == kActionMarkerFiles || !fileAction) {
        s.maxSizes.removeAll();
        s.automaticNaming = false;
        s.given[kGivenAutomaticNaming] = false;
        s.askFirstMedia = true;
        s.given[kGivenAskFirstMedia] = false;
        s.checkFilesExist = false;
        s.given[kGivenCheckFilesExist] = false;
        if (action != kActionBootsectFiles) {
            clearFileNames();
            s.fileCount = 0;
            s.given[kGivenFileCount] = false;
        }
    }
    if (!supportAction || action == kActionCopyElement) {
        free(s.partitionMarker);
        free(s.deviceMarker);
        s.partitionMarker = s.deviceMarker = nullptr;
    }
    if (!fileAction || action == kActionBootsectFiles || action == kActionMarkerFiles) {
        free(s.driveMarker);
        s.driveMarker = nullptr;
    }
    if (s.partitionMarker != nullptr || s.deviceMarker != nullptr)
        s.markerDriven = true;
    if (action != kActionExplorePartition && action != kActionExploreBackup) {
        free(s.exploreScript);
        s.exploreScript = nullptr;
    }

    if (supportAction) {
        for (int target = 0; target < kTargetCount; ++target) {
            const T_SupportTarget& t = s.targets[target];
            // An existing raw file stands for a disk: its partitions can be
            // named, as the options file written after such a save does.
            bool hasDisk = t.diskGiven || (t.rawFileGiven && !t.rawFileNew);
            if (t.mainPartGiven && !hasDisk)
                return duplicateString(messageText(msgOptionDiskForPartition));
            if (t.extPartGiven && !t.mainPartGiven)
                return duplicateString(messageText(msgOptionMainForExtended));
            if (hasDisk && t.mainPartGiven && t.extPartGiven && t.mainPart > 4) {
                char number[16];
                formatString(number, sizeof(number), "%u", (unsigned)t.mainPart);
                return formatAllocated(messageText(msgValueOutOfRange), number, " ",
                                       kMainPartKeys[target], formatWord(1), formatWord(4));
            }
        }
    }

    if (s.fileNames.getSize() != 0) {
        if (!s.given[kGivenCompressionLevel]) {
            s.compressionLevel = 0;
            s.given[kGivenCompressionLevel] = true;
        }
        if (s.maxSizes.getSize() == 0)
            s.maxSizes.add(2047u * 1024 * 1024);
    }
    for (T_SupportTarget& t : s.targets) {
        if (t.mainPartGiven && !t.extPartGiven) {
            t.extPart = 0;
            t.extPartGiven = true;
        }
    }
    return nullptr;
}
