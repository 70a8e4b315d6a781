// SourceSetNames.cpp -- the files a set being read may still use.
#include "program/backupset/SourceSetNames.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/NameCompare.h"
#include "foundation/StringArray.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/backupset/AutomaticFileName.h"
#include "program/backupset/BackupSetState.h"
#include "program/options/OptionsFull.h"

// Fills names with the last source file's name followed by each file name the OptionsFull options
// list. The list stays empty while no source name is known, and holds the last name alone without
// OptionsFull options.
void listSourceSetNames(StringArray& names)
{
    names.removeAll();
    const char* last = backupSetState.lastSourceName;
    if (last == nullptr)
        return;
    names.add(last);
    OptionsFull* options = optionsAs<OptionsFull>();
    if (options == nullptr)
        return;
    // getFileName hands out owned names until the first null.
    for (int i = 0;; ++i) {
        char* name = options->getFileName(i);
        if (name == nullptr)
            break;
        names.add(name);
        free(name);
    }
}

// Later automatic names are told by their text, not looked up one by one:
// up to a thousand names would each need their path resolved.
bool isLaterAutomaticName(const char* path)
{
    // Only a name in the same directory as the last source file can match. Each number after
    // lastSourceNumber, up to kMaximumAutomaticFiles, becomes an automatic name derived from the
    // last name and is compared with path's name. For example, with lastSourceNumber 2 the
    // candidates start at number 3.
    const char* last = backupSetState.lastSourceName;
    if (!backupSetState.sourceAutomatic || last == nullptr || path == nullptr)
        return false;
    char* lastName = nullptr;
    char* lastDirectory = IO_Wrapper::splitPath(last, &lastName, nullptr);
    char* name = nullptr;
    char* directory = IO_Wrapper::splitPath(path, &name, nullptr);
    bool found = false;
    if (lastName != nullptr && name != nullptr && IO_Wrapper::isSamePath(directory, lastDirectory)) {
        for (uint32_t n = backupSetState.lastSourceNumber + 1; !found && n < kMaximumAutomaticFiles;
             ++n) {
            // automaticFileName works on an owned copy of the last name. A false return ends the
            // search, and the copy is freed either way.
            char* candidate = duplicateString(lastName);
            if (!automaticFileName(n, false, &candidate)) {
                free(candidate);
                break;
            }
            found = compareNames(candidate, name, false);
            free(candidate);
        }
    }
    free(lastName);
    free(lastDirectory);
    free(name);
    free(directory);
    return found;
}

// Refuses path when it is any listed file of the set being read, or a later automatic file of that
// set, even one not yet on disk.
const char* sourceSetConflict(const char* path)
{
    StringArray names;
    listSourceSetNames(names);
    for (size_t i = 0; i < names.getSize(); ++i)
        if (IO_Wrapper::isSamePath(path, names[i]))
            return messageText(msgSetSameAsSource);
    if (isLaterAutomaticName(path))
        return messageText(msgSetSameAsSource);
    return nullptr;
}

// The files named outright are checked one by one; the automatic ones lie
// in the directory of the last file, so on its device.
const char* sourceSetOnElement(const StringArray& elementNames)
{
    StringArray names;
    listSourceSetNames(names);
    // First, any element name that is itself a file of the set is refused. Then each existing file
    // of the set is refused when its device is among the element names.
    for (size_t j = 0; j < elementNames.getSize(); ++j)
        if (elementNames[j] != nullptr && sourceSetConflict(elementNames[j]) != nullptr)
            return messageText(msgSetSameAsSource);
    for (size_t i = 0; i < names.getSize(); ++i) {
        // Only files that are there can lie on a device; the rest would be
        // asked for, and checked, when their turn comes.
        if (!IO_Wrapper::checkAccess(names[i], kAccessExists))
            continue;
        // Only an index below the count is taken as a match.
        char* device = IO_Wrapper::deviceOfPath(names[i]);
        bool onElement = device != nullptr &&
                         findName(device, elementNames.getItems(), elementNames.getSize(), false) <
                             elementNames.getSize();
        free(device);
        if (onElement)
            return messageText(msgSetOnRestoredElement);
    }
    return nullptr;
}

// A partition is followed to its disk's identity when one is linked, so a partition of a raw disk
// file yields that file's name. Only raw-file identities give a name.
const char* rawFileOf(const Support_Bloc* support)
{
    const Support_Bloc::T_Identity* identity = &support->getIdentity();
    if ((identity->kind == Support_Bloc::kIdentityMbrPartition ||
         identity->kind == Support_Bloc::kIdentityGptPartition) &&
        identity->value.disk != nullptr)
        identity = identity->value.disk;
    if (identity->kind == Support_Bloc::kIdentityDiskRawFile ||
        identity->kind == Support_Bloc::kIdentityDriveRawFile)
        return identity->value.text;
    return nullptr;
}

// The set-name check comes first. For a sector stream, the raw file the stream reads from is
// refused as well.
const char* destinationFileConflict(const char* path, Flux* source)
{
    const char* refusal = sourceSetConflict(path);
    if (refusal != nullptr || source == nullptr || source->getStreamKind() != Flux::kKindSectors)
        return refusal;
    const char* raw = rawFileOf(static_cast<Flux_Bloc*>(source)->getSupport());
    if (raw != nullptr && IO_Wrapper::isSamePath(path, raw))
        return messageText(msgSetSameAsSource);
    return nullptr;
}
