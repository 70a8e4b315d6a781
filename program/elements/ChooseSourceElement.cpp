// ChooseSourceElement.cpp -- the element to save or copy and its save
// stream.
#include "program/elements/ElementChoice.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/BasicArray.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/Root_Support_Bloc.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ElementAccess.h"
#include "program/elements/SupportTexts.h"
#include "program/options/OptionsFull.h"

namespace {

void releaseSupports(Support_Bloc::T_SupportList& list)
{
    for (size_t i = 0; i < list.getSize(); ++i)
        list[i]->release(0);
    list.removeAll();
}

void deleteStreams(Support_Bloc::T_FluxList& list)
{
    for (size_t i = 0; i < list.getSize(); ++i)
        delete list[i];
    list.removeAll();
}

// Takes the one stream the options leave, with the bits "mem" and "swap"
// ask for; no stream or several stop the run.
Flux_Bloc* streamChosenByOptions(Support_Bloc::T_FluxList& streams)
{
    // A stream that cannot honour "mem" or "swap" is deleted; each kept stream gets those flags
    // added. Exactly one must remain: none stops with one message, several with another.
    OptionsFull* options = optionsAs<OptionsFull>();
    bool onItself = options != nullptr && options->getOnItself();
    bool withoutSwap = options != nullptr && options->getWithoutSwap();
    Support_Bloc::T_FluxList kept;
    for (size_t i = 0; i < streams.getSize(); ++i) {
        Flux_Bloc* stream = streams[i];
        if ((onItself && !stream->canSaveOnItself()) || (withoutSwap && !stream->canLeaveOutSwap())) {
            delete stream;
            continue;
        }
        stream->setFlags((uint8_t)(stream->getFlags() | (onItself ? Flux_Bloc::kFlagOnItself : 0) |
                                   (withoutSwap ? Flux_Bloc::kFlagWithoutSwap : 0)));
        kept.add(stream);
    }
    // Each stream has been either moved to kept or deleted, so the list only needs emptying.
    streams.removeAll();
    if (kept.getSize() == 1)
        return kept[0];
    bool none = kept.getSize() == 0;
    deleteStreams(kept);
    stopWithMessage(messageText(none ? msgChoiceNoneFromOptions : msgChoiceNotEnoughOptions), 0);
}

// Each stream followed by its variants: saved onto itself, without swap
// files, both, as far as it can.
void addVariants(Support_Bloc::T_FluxList& streams)
{
    // Clones take the original's flags plus the variant. Example: a stream that can do both gets
    // four rows (plain, on itself, without swap, both); one that can only leave out swap gets two.
    Support_Bloc::T_FluxList rows;
    for (size_t i = 0; i < streams.getSize(); ++i) {
        Flux_Bloc* stream = streams[i];
        rows.add(stream);
        bool onItself = stream->canSaveOnItself();
        bool withoutSwap = stream->canLeaveOutSwap();
        static const uint8_t kVariants[] = {Flux_Bloc::kFlagOnItself, Flux_Bloc::kFlagWithoutSwap,
                                            Flux_Bloc::kFlagOnItself | Flux_Bloc::kFlagWithoutSwap};
        for (uint8_t variant : kVariants) {
            if (((variant & Flux_Bloc::kFlagOnItself) && !onItself) ||
                ((variant & Flux_Bloc::kFlagWithoutSwap) && !withoutSwap))
                continue;
            Flux_Bloc* copy = stream->clone();
            copy->setFlags((uint8_t)(stream->getFlags() | variant));
            rows.add(copy);
        }
    }
    // The list is refilled in row order, so each variant follows its original.
    streams.removeAll();
    for (size_t i = 0; i < rows.getSize(); ++i)
        streams.add(rows[i]);
}

// The driver of the element when the stream needs it or one exists, with
// one use for the caller, or null.
IO_Driver* prepareElementDriver(Flux_Bloc* stream)
{
    Support_Bloc* support = stream->getSupport();
    // Either bit needs a driver; with neither bit and no registered driver, nothing is prepared.
    uint8_t bits = stream->getFlags() & (Flux_Bloc::kFlagOnItself | Flux_Bloc::kFlagWithoutSwap);
    bool registered = DriverManager::findDriverOfSupport(support) < DriverManager::getDriverCount();
    if (bits == 0 && !registered)
        return nullptr;
    IO_Driver* driver = DriverManager::findDriverForSupport(support, false, nullptr);
    if (driver == nullptr) {
        // A driver is required only when a bit asks for it; otherwise a missing driver just means
        // none.
        if (bits != 0)
            stopWithMessage(messageText(msgChoiceCannotTreat), 0);
        return nullptr;
    }
    refuseElementWithOpenFiles(driver, messageText(msgChoiceSourceFilesOpen));
    // Saving onto itself defers the filesystem's writes and then mounts, and a failed mount stops.
    // Any other save unmounts the element.
    if (stream->getFlags() & Flux_Bloc::kFlagOnItself) {
        deferElementWrites(driver);
        if (IO_Wrapper::mount(driver, true) == IO_Wrapper::kNotMounted)
            stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount),
                                                           nullptr, true, messageWidth()),
                            0);
    } else {
        unmountElementDriver(driver);
    }
    return driver;
}

// Where swap files are searched: "swap_dir=", else the user's choice on the
// element's filesystem.
void chooseSwapDirectory(Flux_Bloc* stream, IO_Driver* driver)
{
    // Only a save without swap files, with a driver, asks for a directory.
    if (driver == nullptr || (stream->getFlags() & Flux_Bloc::kFlagWithoutSwap) == 0)
        return;
    OptionsFull* options = optionsAs<OptionsFull>();
    char* directory = options != nullptr ? options->getSwapDir() : nullptr;
    if (directory == nullptr) {
        UserInterface* ui = currentUserInterface;
        char* help = stream->getDescription(kTextSwapHelp);
        // The directory dialog opens at "/" on the element's filesystem; failing to open it stops
        // the run.
        if (!ui->openDirectoryChoice(messageText(msgChoiceSwapDirectoryTitle),
                                     messageText(msgChoiceSwapDirectoryText), driver, "/",
                                     help))
            stopWithMessage(driver->formatErrorMessage(
                                messageText(msgChoiceCannotEnterDirectory), "/", true,
                                messageWidth()),
                            0);
        directory = ui->getDirectoryChoice(true);
        ui->closeDirectoryChoice();
        free(help);
    }
    stream->setSwapDirectory(directory);
    free(directory);
}

}  // namespace

// Invariant: current and every support on the stack hold one use of this
// walk; the stream returned holds its own.
Flux_Bloc* chooseSourceElement(Support_Bloc* parent)
{
    // Returns the save stream of the element chosen by walking the support tree, set up by
    // prepareElementDriver, checkElementAccess and chooseSwapDirectory.
    UserInterface* ui = currentUserInterface;
    Support_Bloc* current = parent != nullptr ? parent->acquire(0)
                                              : Root_Support_Bloc::getRootSupport();
    BasicArray<Support_Bloc*, Support_Bloc* const> stack;
    Flux_Bloc* chosen = nullptr;
    // Whether current (and each level on the stack) was entered because
    // the options chose it: going back to the parent would only re-enter
    // it, so such a level that offers nothing ends the walk.
    bool enteredByOptions = false;
    BasicArray<bool, const bool> stackByOptions;

    while (chosen == nullptr) {
        bool childrenByOptions = false;
        bool streamsByOptions = false;
        // Each level offers both children and save streams, and each list tells whether the
        // options picked from it.
        Support_Bloc::T_SupportList children = current->listChildren(&childrenByOptions);
        Support_Bloc::T_FluxList streams = current->buildSaveStreams(&streamsByOptions);

        Support_Bloc* entered = nullptr;
        // Options naming a child discard this level's streams; anything other than exactly one
        // child stops the run.
        if (childrenByOptions) {
            deleteStreams(streams);
            if (children.getSize() != 1) {
                bool none = children.getSize() == 0;
                releaseSupports(children);
                // A device named by the options that the host has mounted.
                const char* refusal = none ? optionsDeviceRefusal() : nullptr;
                if (refusal != nullptr)
                    stopWithMessage(refusal, 0);
                stopWithMessage(messageText(none ? msgChoiceNoneFromOptions
                                                 : msgChoiceNotEnoughOptions),
                                0);
            }
            entered = children[0];
            children.removeAll();
        } else if (streamsByOptions) {
            releaseSupports(children);
            chosen = streamChosenByOptions(streams);
            break;
        } else {
            // Variants are added before counting, so a single stream that has variants is still
            // listed.
            addVariants(streams);
            if (streams.getSize() == 0 && children.getSize() == 0) {
                // A dead end entered by the options stops the run, because going back would only
                // re-enter it.
                if (enteredByOptions) {
                    current->release(0);
                    for (size_t i = 0; i < stack.getSize(); ++i)
                        stack[i]->release(0);
                    stopWithMessage(messageText(msgChoiceNoneFromOptions), 0);
                }
                const char* reason = current->getOpenRefusal();
                showError(reason != nullptr ? reason : messageText(msgChoiceNoneFromChoices));
                // A dead end at the starting level stops with status 1; below it, the walk goes
                // back one level.
                if (stack.getSize() == 0)
                    stopWithStatus(1);
                current->release(0);
                current = stack[stack.getSize() - 1];
                stack.remove(stack.getSize() - 1);
                enteredByOptions = stackByOptions[stackByOptions.getSize() - 1];
                stackByOptions.remove(stackByOptions.getSize() - 1);
                continue;
            }
            long row = 0;
            bool back = false;
            // One stream and no children: row stays 0, so that stream is taken without a list.
            if (streams.getSize() != 1 || children.getSize() != 0) {
                StringArray rows;
                for (size_t i = 0; i < streams.getSize(); ++i) {
                    char* line = streams[i]->getDescription(kTextListRow);
                    rows.add(line != nullptr ? line : "");
                    free(line);
                }
                for (size_t i = 0; i < children.getSize(); ++i) {
                    char* line = children[i]->getTextOrEmpty(1);
                    rows.add(line);
                    free(line);
                }
                char* title = current->getText(kTextChoiceTitle);
                char* text = joinedSupportTexts(current, 8, 9);
                char* help = current->getText(kTextChoiceHelp);
                ui->openListChoice(title, text, rows, true, stack.getSize() > 0, help);
                row = ui->getListChoice(nullptr, &back);
                ui->closeListChoice();
                free(title);
                free(text);
                free(help);
            }
            if (back) {
                deleteStreams(streams);
                releaseSupports(children);
                current->release(0);
                current = stack[stack.getSize() - 1];
                stack.remove(stack.getSize() - 1);
                enteredByOptions = stackByOptions[stackByOptions.getSize() - 1];
                stackByOptions.remove(stackByOptions.getSize() - 1);
                continue;
            }
            // Streams come first in the rows, then the children. Example: with 3 streams and 2
            // children, row 4 enters child 1. Any other row chooses nothing, so the level is
            // listed again.
            if (row >= 0 && (size_t)row < streams.getSize()) {
                chosen = streams[(size_t)row];
                streams.remove((size_t)row);
            } else if (row >= 0 && (size_t)row - streams.getSize() < children.getSize()) {
                size_t index = (size_t)row - streams.getSize();
                entered = children[index];
                children.remove(index);
            }
            deleteStreams(streams);
        }
        releaseSupports(children);
        // The parent is pushed with its own options flag, and the new level takes the flag of how
        // it was entered.
        if (entered != nullptr) {
            stack.add(current);
            stackByOptions.add(enteredByOptions);
            current = entered;
            enteredByOptions = childrenByOptions;
        }
    }
    // Only the supports are released; the chosen stream holds its own use.
    current->release(0);
    for (size_t i = 0; i < stack.getSize(); ++i)
        stack[i]->release(0);

    // The driver is mounted or unmounted before the access check. The swap directory is read while
    // the driver is still held, and the options are applied last.
    chosen->setErrorCallback(showProgressWarning);
    chosen->setFatalErrorCallback(stopWithMessage);
    IO_Driver* driver = prepareElementDriver(chosen);
    checkElementAccess(chosen);
    chooseSwapDirectory(chosen, driver);
    if (driver != nullptr)
        driver->release();
    chosen->applyOptions();
    return chosen;
}
