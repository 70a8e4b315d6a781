// ScriptExplore.cpp -- one whole exploration: the driver mounted, the
// start-up script, the interactive part, the driver unmounted.
#include "explore/script/ScriptContext.h"

#include <cstdlib>

#include "explore/OptionsExplore.h"
#include "explore/script/ExploreMessages.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Options.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/Support_Bloc.h"

// A support that cannot be explored stops the run: the driver is given
// back first.
[[noreturn]] static void stopNotMountable(Driver* driver)
{
    char* text = IO_Wrapper::formatErrorMessage(messageText(msgExploreNotMountable), nullptr, true, 0);
    driver->release();
    stopWithMessage(text, 0);
}

bool ScriptContext::runExplore()
{
    OptionsExplore* options = optionsAs<OptionsExplore>();
    Support_Bloc* support = driver->getSupport();
    if (support != nullptr && IO_Wrapper::isSupportBusy(support, false))
        stopNotMountable(driver);
    if (IO_Wrapper::mount(driver, false) == IO_Wrapper::kNotMounted)
        stopNotMountable(driver);
    // Held for the whole exploration: nothing else may lock or write it.
    if (support != nullptr)
        support->acquire(3);

    UserInterface* ui = currentUserInterface;
    const char* script = options != nullptr ? options->getExploreScript() : nullptr;
    bool result = true;
    bool interactive = true;
    if (script != nullptr) {
        result = callScript(kKindScall, script, true);
        int waitMode = ui != nullptr ? ui->getQuitMode() : 0;
        if (endState == kExit || waitMode == 0 || (waitMode == 2 && result))
            interactive = false;
    }
    if (interactive && ui != nullptr)
        result = ui->explore(this) != 0;

    char* message = nullptr;
    if (!IO_Wrapper::unmount(driver, &message)) {
        if (message != nullptr)
            showError(message);
        result = false;
    }
    free(message);
    if (support != nullptr)
        support->release(3);
    return result;
}
