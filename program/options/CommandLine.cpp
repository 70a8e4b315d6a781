// CommandLine.cpp -- the command line once its switches are scanned: the
// -f options file, the interface and the action, then the drop of every
// setting that the action does not use.
#include "program/options/OptionsFull.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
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

// Indexed by target; the key of the offending target is named in the main-partition range message.
const char* const kMainPartKeys[kTargetCount] = {
    "main_part=", "windows_main_part=", "boot_main_part=", "source_main_part=", "dest_main_part="
};

}  // namespace

void OptionsFull::parseCommandLine(int argc, char** argv)
{
    T_Settings& s = settings;
    // No interface exists until createInterface runs below.
    currentUserInterface = nullptr;
    detectLanguage();
    // The setup's defaults are set first so the switches can override them.
    s.action = setup.defaultAction;
    s.timeOffset = 0;
    s.interfaceKind = setup.defaultInterface;

    T_CommandLine scan;
    memset(&scan, 0, sizeof(scan));
    // -1 means no -term switch; scanCommandLine sets the same values itself when there are
    // arguments.
    scan.termPosition = -1;
    if (argc > 1)
        scanCommandLine(argc, argv, &scan);

    static const char* const kReplacement[] = { "-term", "no" };
    // The two words "-term no" are the replacement passed for the switch at termPosition.
    launchInTerminal(scan.terminal, argc, argv, scan.termPosition, 2, kReplacement);

    // On help or a scan error the marker names from the switches are freed and cleared.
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

    // The options file is read after the switch scan.
    if (scan.optionsFile != nullptr)
        readOptionsFile(scan.optionsFile, nullptr, true);

    // Mode 1 becomes mode 2 when the mouse needs polling.
    if (mouseNeedsPolling() && s.mouseMode == 1)
        s.mouseMode = 2;
    setTerminalLocale(s.given[kGivenLanguage] || s.given[kGivenUtf8], languageIndex == 1,
                      utf8Output);

    // The console interface has no mouse mode.
    if (s.interfaceKind == kInterfaceConsole)
        s.mouseMode = 0;
    if (setup.createInterface != nullptr)
        setup.createInterface(s.interfaceKind);

    // Without an action switch the setup may choose the action, and with it may set the options
    // file and the three marker names.
    if (!scan.actionGiven && setup.chooseAction != nullptr)
        s.action = setup.chooseAction(&scan.optionsFile, &s.partitionMarker, &s.deviceMarker,
                                      &s.driveMarker);

    // Simulation and driver information need the resident driver; without it the run stops.
    if ((s.action == kActionSimulate || s.action == kActionDriverInformation) && !isResidentDriverLoaded())
        stopWithMessage(messageText(msgOptionNoResidentDriver), 0);

    // Freed only here, since chooseAction may have replaced it.
    free(scan.optionsFile);
    char* error = settleSettings();
    if (error != nullptr)
        optionError(error);
}

// Returns null when the settings fit the action, else an owned error message, which
// parseCommandLine passes to optionError.
char* OptionsFull::settleSettings()
{
    T_Settings& s = settings;
    int action = s.action;
    bool supportAction = isSupportAction(action);
    bool fileAction = isFileAction(action);

    // Non-support actions and element copy lose the plain target, compression, size limits and
    // save onto itself; element copy keeps the filesystem type and swap settings.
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
    // Bootsect-file, marker-file and non-file actions lose naming and media settings; only
    // bootsect files keep their file names and count.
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
    // A drive marker only applies to file actions other than bootsect and marker files.
    if (!fileAction || action == kActionBootsectFiles || action == kActionMarkerFiles) {
        free(s.driveMarker);
        s.driveMarker = nullptr;
    }
    // A surviving partition or device marker marks the run as marker-driven.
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
            // An extended partition with a main number above 4 is out of range; example: main 5
            // with extended 1 is refused naming "5", the target's key and the range 1 to 4.
            if (hasDisk && t.mainPartGiven && t.extPartGiven && t.mainPart > 4) {
                char number[16];
                formatString(number, sizeof(number), "%u", (unsigned)t.mainPart);
                return formatAllocated(messageText(msgValueOutOfRange), number, " ",
                                       kMainPartKeys[target], formatWord(1), formatWord(4));
            }
        }
    }

    // With file names, an unset compression level becomes 0 and an empty size list gets 2047 MiB,
    // that is 2146435072 bytes.
    if (s.fileNames.getSize() != 0) {
        if (!s.given[kGivenCompressionLevel]) {
            s.compressionLevel = 0;
            s.given[kGivenCompressionLevel] = true;
        }
        if (s.maxSizes.getSize() == 0)
            s.maxSizes.add(2047u * 1024 * 1024);
    }
    // A main partition without an extended number gets extended 0, so later code sees both given.
    for (T_SupportTarget& t : s.targets) {
        if (t.mainPartGiven && !t.extPartGiven) {
            t.extPart = 0;
            t.extPartGiven = true;
        }
    }
    return nullptr;
}
