// DestinationFileCheck.cpp -- checks on a file about to be written.
#include "program/backupset/DestinationFileCheck.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/LogFile.h"
#include "foundation/Options.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/OptionsIowrap.h"
#include "imaging/streams/Flux.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/SupportMessages.h"
#include "program/backupset/SourceSetNames.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"

namespace {

// Shows text with automatic passed on, then frees and clears the owned *name. It returns false so
// that each refusal is a single return.
bool refuse(const char* text, bool automatic, char** name)
{
    showErrorMessage(text, automatic);
    free(*name);
    *name = nullptr;
    return false;
}

// Used when the caller owns the reason text. The text is freed only after refuse has shown it.
bool refuseOwned(char* text, bool automatic, char** name)
{
    refuse(text, automatic, name);
    free(text);
    return false;
}

// When no OptionsIowrap options are in force, the free-space check stays on.
bool verifyFreeSize()
{
    OptionsIowrap* options = optionsAs<OptionsIowrap>();
    return options == nullptr || options->getVerifyFreeSize();
}

// The save stream of an element, or null for any other source.
Flux_Bloc* elementStream(Flux* source)
{
    // Only a stream of kind kKindSectors is treated as a Flux_Bloc, and the static_cast below
    // relies on this test.
    if (source == nullptr || source->getStreamKind() != Flux::kKindSectors)
        return nullptr;
    return static_cast<Flux_Bloc*>(source);
}

}  // namespace

// The check runs in three stages. First, an existing name must be writable; on the element being
// saved it may be reused only when empty, and a user-picked name needs the user's yes. Second, the
// source stream, the element's kFlagOnItself and the files the run still reads may refuse the
// place. Third, the file is opened, and it is refused when free space is checked and the volume is
// full. full is freed on every path before the open.
bool checkDestinationFile(bool automatic, Flux* source, IO_Driver* driver, char** name,
                          IO_File** file, bool* created)
{
    *file = nullptr;
    if (created != nullptr)
        *created = false;
    FileAccess access{driver};
    char* full = dialogFullPath(driver, *name);
    // Stays kOpenCreate for a new file and becomes kOpenEmpty once an existing one is accepted.
    // This later decides the log line, whether a refused file is removed, and *created.
    unsigned mode = kOpenCreate;

    if (access.checkAccess(*name, kAccessExists)) {
        if (!access.checkAccess(*name, kAccessWrite)) {
            free(full);
            return refuse(messageText(msgCheckCannotOverwrite), automatic, name);
        }
        // The empty-only rule applies only when the stream does not allow saving onto itself and
        // either the driver lies on the element or the stream refuses creation there.
        Flux_Bloc* element = elementStream(source);
        if (element != nullptr && !element->allowsSaveOnItself() &&
            (driverOnSavedElement(driver, element) || element->checkFileCreation(full, 1) != nullptr)) {
            // On the element being saved only an empty file may be reused.
            IO_File* existing = access.open(*name, kOpenRead);
            if (existing == nullptr) {
                free(full);
                return refuse(messageText(msgCheckCannotOverwrite), automatic, name);
            }
            uint64_t size = existing->getSize();
            access.close(&existing);
            // Any size above zero, even one byte, refuses the file.
            if (size != 0) {
                free(full);
                return refuse(messageText(msgCheckNotEmptyOnElement), automatic, name);
            }
        }
        // A no frees and clears the name just as a refusal does, but shows no message.
        if (!automatic && !currentUserInterface->askQuestion(messageText(msgWarningTitle),
                                                      messageText(msgCheckOverwriteQuestion),
                                                      nullptr, false)) {
            free(full);
            free(*name);
            *name = nullptr;
            return false;
        }
        mode = kOpenEmpty;
    }

    const char* refusal = source != nullptr ? source->checkFileCreation(full, 0) : nullptr;
    Flux_Bloc* element = elementStream(source);
    // The element test runs only when the stream raised no refusal of its own, so the stream's
    // reason wins.
    if (refusal == nullptr && element != nullptr && driverOnSavedElement(driver, element) &&
        (element->getFlags() & Flux_Bloc::kFlagOnItself) == 0)
        refusal = messageText(msgSupportFileOnElement);
    // Whatever writes the file: it may not be one the run still reads.
    if (refusal == nullptr)
        refusal = destinationFileConflict(full, source);
    if (refusal != nullptr) {
        free(full);
        return refuse(refusal, automatic, name);
    }
    if (mode == kOpenEmpty && automatic) {
        // Names from the options replace existing files unasked (batch
        // runs rely on it); the log keeps what was replaced.
        char* line = formatAllocated(messageText(msgCheckOverwrittenLog), full);
        logText(line);
        free(line);
    }
    free(full);

    *file = access.open(*name, mode);
    // The open error text is formatted into owned memory, hence refuseOwned rather than refuse.
    if (*file == nullptr)
        return refuseOwned(access.errorMessage(messageText(msgFileOpenError), *name), automatic,
                           name);
    // A volume without space accounting has no free size to measure: its
    // writes tell their own cause.
    if (verifyFreeSize() && access.freeSize(*name) == 0 && access.totalSize(*name) != 0) {
        // The file is closed before it is removed. Only a file this call created is removed; an
        // existing file opened kOpenEmpty stays in place.
        access.close(file);
        if (mode == kOpenCreate)
            access.remove(*name);
        return refuse(messageText(msgCheckNoFreeSpace), automatic, name);
    }
    // *created is written only on success; a refusal leaves the false that was set at the start.
    if (created != nullptr)
        *created = mode == kOpenCreate;
    return true;
}
