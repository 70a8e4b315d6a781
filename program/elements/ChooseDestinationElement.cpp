// ChooseDestinationElement.cpp -- where a backup or a copied element goes,
// and why a support is not offered.
#include "program/elements/ElementChoice.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/RawFiles.h"
#include "imaging/supports/Root_Support_Bloc.h"
#include "imaging/supports/SavedElementDescription.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/backupset/SourceSetNames.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/ElementAccess.h"
#include "program/elements/SupportTexts.h"
#include "program/options/OptionsFull.h"

namespace {

// Deletes each stream the list holds, then empties the list so that no pointer to a deleted stream
// is left in it.
void deleteStreams(Support_Bloc::T_FluxList& list)
{
    for (size_t i = 0; i < list.getSize(); ++i)
        delete list[i];
    list.removeAll();
}

// The save stream of an element being copied, or null for a backup.
Flux_Bloc* elementSource(Flux* source)
{
    // Only a flux of the sectors kind is an element's save stream; a null source or any other kind
    // gives null, which the callers read as "nothing to keep apart from the destination".
    if (source == nullptr || source->getStreamKind() != Flux::kKindSectors)
        return nullptr;
    return static_cast<Flux_Bloc*>(source);
}

// A destination that the running operation uses, or that holds the
// element being copied, would destroy what is read.
bool usedByOperation(Flux_Bloc* stream, Flux_Bloc* source)
{
    // The manager's own conflict test on the destination's support comes first; the source's
    // support is tested only when an element is being copied.
    Support_Bloc* support = stream->getSupport();
    if (SupportBlocManager::conflicts(support, true))
        return true;
    return source != nullptr && support->usesSupport(source->getSupport());
}

// Walks from the end, so removing entry i - 1 never shifts an entry that is still to be tested;
// each refused stream is deleted as well as removed.
void dropUsed(Support_Bloc::T_FluxList& streams, Flux_Bloc* source)
{
    for (size_t i = streams.getSize(); i > 0; --i) {
        if (usedByOperation(streams[i - 1], source)) {
            delete streams[i - 1];
            streams.remove(i - 1);
        }
    }
}

// "Source has following description:" and the saved element. Owned.
char* sourceDescription(const EnTete::T_Header* header, const EnTete::T_RestoreLimits* record)
{
    // A null description prints as nothing. The text returned is allocated, and the caller frees
    // it.
    char* description = describeSavedElement(*header, record);
    char* text = formatAllocated("%s%s\n", messageText(msgChoiceSourceDescription),
                                 description != nullptr ? description : "");
    free(description);
    return text;
}

// A new raw file named by the options must not replace a file the
// operation still reads: refused before the raw file is made.
void checkNewRawFileFromOptions(Flux* source)
{
    // Only a raw file that the options mark as new is weighed against the source. The name is
    // freed before any stop.
    OptionsFull* options = optionsAs<OptionsFull>();
    char* name = nullptr;
    bool isNew = false;
    if (options == nullptr || !options->getRawFile(&name, &isNew))
        return;
    const char* refusal = isNew ? destinationFileConflict(name, source) : nullptr;
    free(name);
    if (refusal != nullptr)
        stopWithMessage(refusal, 0);
}

// Asks a yes or no question that shows the source description and the destination's row; the two
// empty strings fill the middle arguments of the message's format. A "no" leaves the stream in the
// caller's list.
bool confirmDestination(Flux_Bloc* stream, const char* description)
{
    char* row = stream->getDescription(kTextDestinationRow);
    char* text = formatAllocated(messageText(msgChoiceConfirmDestination),
                                 description != nullptr ? description : "", "", "",
                                 row != nullptr ? row : "");
    bool yes = currentUserInterface->askQuestion(messageText(msgWarningTitle), text, nullptr, false);
    free(text);
    free(row);
    return yes;
}

// The checks and settings of the chosen destination; refusals stop.
void prepareDestination(Flux_Bloc* chosen, Flux* source, const EnTete::T_Header* header)
{
    // The checks run in order and the first refusal found wins: write protection, then the restore
    // files, then the source set, then a raw file that the source still reads.
    Support_Bloc* support = chosen->getSupport();
    if (!support->isWritable())
        stopWithMessage(messageText(msgChoiceWriteProtected), 0);
    const char* refusal = source->checkRestoreFiles(support->getNames());
    if (refusal == nullptr)
        refusal = sourceSetOnElement(support->getNames());
    const char* raw = rawFileOf(support);
    if (refusal == nullptr && raw != nullptr)
        refusal = destinationFileConflict(raw, source);
    if (refusal != nullptr)
        stopWithMessage(refusal, 0);
    // The settings are applied only after every refusal check has passed, with the filesystem
    // flags taken from the backup header.
    chosen->setErrorCallback(showProgressWarning);
    chosen->setFatalErrorCallback(stopWithMessage);
    chosen->setFlags(header->filesystemOption);
    chosen->applyOptions();

    // An index that is not below the driver count means no driver is registered for the support,
    // so there are no open files to refuse and nothing to unmount.
    size_t index = DriverManager::findDriverOfSupport(support);
    if (index < DriverManager::getDriverCount()) {
        IO_Driver* driver = DriverManager::getEntry(index).driver;
        // Open files are refused before the unmount, so a filesystem that is still in use is never
        // unmounted under its users.
        refuseElementWithOpenFiles(driver, messageText(msgChoiceDestinationFilesOpen));
        unmountElementDriver(driver);
    }
    // The access check runs after the unmount, on the support as the unmount leaves it.
    checkElementAccess(chosen);

    OptionsFull* options = optionsAs<OptionsFull>();
    // With the "only if same" option, a destination whose description differs from the source
    // stops the run.
    if (options != nullptr && options->getOnlyIfSame() && !chosen->isSameDescription())
        stopWithMessage(messageText(msgChoiceNotSame), 0);
}

}  // namespace

// Returns the stream to restore or copy into, prepared by prepareDestination, or null when the
// user cancels while destinations are listed. The stream list and the root's use are given back
// before returning.
Flux_Bloc* chooseDestinationElement(Flux* source, const EnTete::T_Header* header,
                                    const EnTete::T_RestoreLimits* record)
{
    UserInterface* ui = currentUserInterface;
    Flux_Bloc* copied = elementSource(source);
    // The raw file check runs before any stream is built, so a clash with the source stops the run
    // before the raw file exists.
    checkNewRawFileFromOptions(source);

    Root_Support_Bloc* root = Root_Support_Bloc::getRootSupport();
    bool byOptions = false;
    // The list is owned here; byOptions is set when the options named the destination.
    Support_Bloc::T_FluxList streams = root->buildRestoreStreams(header, record, &byOptions, nullptr);
    // Used supports are dropped before the counts below are read, so options that name only a used
    // support fall into the zero case.
    dropUsed(streams, copied);
    char* description = sourceDescription(header, record);
    Flux_Bloc* chosen = nullptr;
    bool anotherSource = false;

    // Exactly one stream named by the options is taken without a list; removeAll keeps it from
    // being deleted with the others at the end.
    if (byOptions && streams.getSize() == 1) {
        chosen = streams[0];
        streams.removeAll();
    } else if (byOptions && streams.getSize() == 0) {
        // A device the options name that its lock refuses (the host has
        // mounted it) was never weighed against the source: say why.
        const char* refusal = optionsDeviceRefusal();
        // The device refusal takes priority; without one, the run stops on the source description
        // plus the generic message.
        if (refusal != nullptr)
            stopWithMessage(refusal, 0);
        // The source's size, or the range it can be restored into, tells
        // why the element named was refused.
        stopWithMessage(formatAllocated("%s%s", description,
                                        messageText(msgChoiceNoneFromOptionsOrSource)), 0);
    }

    // Each pass rebuilds the rows from the current streams, because a raw file choice can replace
    // the whole list between passes.
    while (chosen == nullptr && !anotherSource) {
        bool hasStreams = streams.getSize() > 0;
        StringArray rows;
        for (size_t i = 0; i < streams.getSize(); ++i) {
            char* row = streams[i]->getDescription(kTextDestinationRow);
            rows.add(row != nullptr ? row : "");
            free(row);
        }
        // Rows are laid out as the streams, then "why", then "another source" (only when there are
        // no streams), then the two raw file rows. Unused rows keep (size_t)-1, which no index can
        // match. Example: with 2 streams and raw files enabled, rows 0 and 1 are streams, 2 is
        // "why", 3 is create and 4 is modify.
        size_t whyRow = rows.getSize();
        rows.add(messageText(msgChoiceWhyNotDisplayed));
        size_t anotherRow = (size_t)-1;
        if (!hasStreams) {
            anotherRow = rows.getSize();
            rows.add(messageText(msgChoiceAnotherSource));
        }
        size_t rawRow = (size_t)-1;
        if (rawFilesEnabled()) {
            rawRow = rows.getSize();
            rows.add(messageText(msgChoiceCreateRawFile));
            rows.add(messageText(msgChoiceModifyRawFile));
        }
        char* text;
        char* title = nullptr;
        if (hasStreams) {
            char* heads = joinedSupportTexts(root, 11, 12);
            text = formatAllocated("%s%s", description, heads);
            free(heads);
            title = root->getText(kTextDestinationTitle);
        } else {
            text = formatAllocated("%s%s", description, messageText(msgChoiceNoneAgreesWithSource));
        }
        // Help is offered only when destinations are listed.
        ui->openListChoice(title, text, rows, true, false,
                           hasStreams ? messageText(helpRestoreDestination) : nullptr);
        bool cancelled = false;
        long row = ui->getListChoice(&cancelled, nullptr);
        ui->closeListChoice();
        free(text);
        free(title);

        // A cancel with nothing listed stops with status 2. With streams listed, it leaves the
        // loop with chosen still null, so the function returns null.
        if (cancelled) {
            if (!hasStreams)
                stopWithStatus(2);
            break;
        }
        // A negative row shows the list again unchanged.
        if (row < 0)
            continue;
        size_t index = (size_t)row;
        if (index < streams.getSize()) {
            // A declined confirmation keeps the stream listed for the next pass.
            if (confirmDestination(streams[index], description)) {
                chosen = streams[index];
                streams.remove(index);
            }
        } else if (index == whyRow) {
            // The copied stream is passed along, which is null for a backup, so the "in use" test
            // there matches the one used by dropUsed.
            showIncompatibility(copied, header, record);
        } else if (index == anotherRow) {
            anotherSource = true;
        } else if (rawRow != (size_t)-1 && (index == rawRow || index == rawRow + 1)) {
            // hasStreams still reflects the list shown on this pass.
            bool rawCancelled = false;
            Support_Bloc::T_FluxList raw =
                index == rawRow ? restoreToNewRawFile(header, record, &rawCancelled)
                                : restoreToExistingRawFile(header, record, &rawCancelled);
            dropUsed(raw, copied);
            // A new raw file is taken when it gives exactly one stream. Otherwise, with no other
            // destination, the run stops: status 2 if the raw file dialog was cancelled, else 1.
            // With other destinations, the raw streams are deleted and the list is shown again.
            if (index == rawRow) {
                if (raw.getSize() == 1) {
                    chosen = raw[0];
                    raw.removeAll();
                } else if (!hasStreams) {
                    deleteStreams(raw);
                    stopWithStatus(rawCancelled ? 2 : 1);
                }
                deleteStreams(raw);
            } else {
                // Modifying an existing raw file replaces every listed destination with the raw
                // file's streams, which keep their ownership.
                deleteStreams(streams);
                for (size_t i = 0; i < raw.getSize(); ++i)
                    streams.add(raw[i]);
                raw.removeAll();
            }
        }
    }
    // The chosen stream was already removed from the list, so it survives this cleanup. The root
    // is released before the chosen stream is prepared.
    deleteStreams(streams);
    free(description);
    root->release(0);
    if (chosen != nullptr)
        prepareDestination(chosen, source, header);
    return chosen;
}

// Lets the user pick any support, down to the backup's support type, and tells whether a restore
// could go there. Picks from the options are answered once; otherwise the user may try again.
void showIncompatibility(Flux_Bloc* source, const EnTete::T_Header* header,
                         const EnTete::T_RestoreLimits* record)
{
    UserInterface* ui = currentUserInterface;
    for (;;) {
        bool cancelled = false;
        bool byOptions = false;
        const char* reason = nullptr;
        Support_Bloc* support =
            chooseElement(nullptr, kAllKinds, messageText(msgChoiceWhyNotDisplayed), &cancelled,
                          &byOptions, nullptr, &reason, header->supportType);
        // A cancelled choice ends the explanation without a dialog.
        if (cancelled)
            return;
        // Without a support, the refusal reported by chooseElement is the answer.
        const char* found = reason;
        if (support != nullptr) {
            const char* error = nullptr;
            Support_Bloc::T_FluxList streams =
                support->buildRestoreStreams(header, record, nullptr, &error);
            bool used = false;
            // An "in use" support is reported ahead of one that has streams; the build error
            // counts only when neither applies.
            for (size_t i = 0; i < streams.getSize(); ++i)
                used = used || usedByOperation(streams[i], source);
            if (used)
                found = messageText(msgChoiceSupportInUse);
            else if (streams.getSize() > 0)
                found = messageText(msgChoiceCanRestore);
            else
                found = error;
            deleteStreams(streams);
            support->release(0);
        }
        if (found == nullptr)
            found = messageText(msgChoiceReasonUnknown);
        char* text;
        // These are pointer comparisons, so they match only when messageText gives back the same
        // pointer for a message. The three plain verdicts are shown alone, and any other reason
        // gets the hint appended.
        if (found == messageText(msgChoiceSupportInUse) || found == messageText(msgChoiceCanRestore) ||
            found == messageText(msgChoiceOptionsDoNotAllow))
            text = duplicateString(found);
        else
            text = formatAllocated("%s\n\n%s", found, messageText(msgChoiceIncompatibilityHint));
        if (byOptions) {
            ui->showInformationDialog(messageText(msgChoiceIncompatibilityTitle), text, true, nullptr);
            free(text);
            return;
        }
        char* question = formatAllocated("%s\n\n%s", text, messageText(msgChoiceTryAnother));
        bool again = ui->askQuestion(messageText(msgChoiceIncompatibilityTitle), question, nullptr,
                                     true);
        free(question);
        free(text);
        if (!again)
            return;
    }
}
