// ProgramStart.cpp -- start-up of a run, in the order the modules need:
// registrations, the options object, system checks, the exit handler, the
// command line (which builds the interface and may show the menu), then
// the chosen action.
#include "program/start/ProgramStart.h"

#include <cstring>

#include "foundation/Clock.h"
#include "foundation/Console.h"
#include "foundation/CrashHandlers.h"
#include "foundation/ExitFunctions.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/DiskLists.h"
#include "host/PowerControl.h"
#include "host/StartupHooks.h"
#include "host/SystemStart.h"
#include "host/SystemVersions.h"
#include "host/TransferLimits.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/RawFiles.h"
#include "program/backupset/BackupSetState.h"
#include "program/backupset/RawFileNames.h"
#include "program/base/ActionNumbers.h"
#include "program/base/RunState.h"
#include "program/console/ConsoleUserInterface.h"
#include "program/marker/MarkerSearch.h"
#include "program/marker/StartupMounts.h"
#include "program/run/ActionDispatch.h"
#include "program/run/ActionMenu.h"
#include "program/run/EndOfRun.h"
#include "program/start/ModuleRegistration.h"
#include "interface/TextUserInterface.h"
#include "tui/screen/ScreenBackEnd.h"

OptionsFull::T_Setup programSetup()
{
    OptionsFull::T_Setup setup;
    memset(&setup, 0, sizeof(setup));
    for (bool& enabled : setup.switchEnabled)
        enabled = true;
    setup.switchEnabled[kSwitchCfg] = false;
    for (bool& enabled : setup.keyEnabled)
        enabled = true;
    setup.keyEnabled[kKeyCfgFile] = false;
    for (bool& enabled : setup.interfaceEnabled)
        enabled = true;
    setup.defaultAction = 0;
    setup.chooseAction = chooseAction;
    setup.defaultInterface = kInterfaceText;
    setup.createInterface = createUserInterface;
    // Null banner, hint and usage: the options object's own texts.
    return setup;
}

// Kind 0 is the line mode; 1-4 the full-screen interface, 3 and 4 with a
// screen that follows the terminal's size.
void createUserInterface(int kind)
{
    if (kind == kInterfaceConsole) {
        currentUserInterface = new ConsoleUserInterface();
        return;
    }
    OptionsFull* options = optionsAs<OptionsFull>();
    int mouseMode = options != nullptr ? options->getMouseMode() : 0;
    bool extended = kind == kInterfaceTextExtended || kind == kInterfaceTextBiosExtended;
    currentUserInterface = new TextUserInterface(extended, utf8Output, mouseMode != 0, mouseMode == 1);
}

void runProgram(int argc, char** argv)
{
    registerSupportKinds();
    registerFilesystemDrivers();
    registerStreamCreators();
    registerActions();
    installCrashHandlers();
    openSystemDevices();
    registerScreenExitFunction();

    OptionsFull* options = new OptionsFull(programSetup());
    currentOptions = options;

    initIoLimits();
    initDiskLists();
    checkSystemVersions();
    initLocalTimeOffset();
    DriverManager::install();
    IO_Wrapper::initialise();
    registerBackupSetCleanup();

    // Pushed after the modules' clean-ups, so it runs before them at exit.
    operationState = 0;
    registerExitFunction(exitHandler);
    markConsoleAsOurs();
    // The mount layer keeps its own use of the host driver.
    IO_Driver* host = DriverManager::getHostDriver();
    IO_Wrapper::setHostDriver(host);
    if (host != nullptr)
        host->release();
    syncDisks();

    options->parseCommandLine(argc, argv);

    int action = options->getAction();
    savedProgressWaitMode = options->getQuitMode();
    currentUserInterface->setRunSettings(options->getBeepInterval() != 0,
                                         action >= kActionSimulate && action <= kActionMarkerFiles, savedProgressWaitMode);
    installRawFileQuestions(askNewRawFileName, askExistingRawFileName, showError);
    syncDisks();

    searchMarkerFiles();
    mountFromOptions();

    emptyPreActionHook();
    dispatchAction(action);
}
