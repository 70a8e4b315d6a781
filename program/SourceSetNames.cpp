// SourceSetNames.cpp -- the files a set being read may still use.
#include "program/SourceSetNames.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/NameCompare.h"
#include "foundation/StringArray.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Bloc.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/AutomaticFileName.h"
#include "program/BackupSetState.h"
#include "program/OptionsFull.h"

// Leaves names empty while no source has been read. Otherwise the order is the last source name,
// then the options' file names by index until getFileName gives null, then, for an automatic set,
// the numbers after lastSourceNumber below kMaximumAutomaticFiles. For example, after number 3 it
// tries 4, 5, and so on, stopping at the first number automaticFileName refuses.
void listSourceSetNames(StringArray& names)
{
    names.removeAll();
    const char* last = backupSetState.lastSourceName;
    if (last == nullptr)
        return;
    names.add(last);
    OptionsFull* options = dynamic_cast<OptionsFull*>(currentOptions);
    if (options != nullptr) {
        for (int i = 0;; ++i) {
            char* name = options->getFileName(i);
            if (name == nullptr)
                break;
            names.add(name);
            free(name);
        }
    }
    if (backupSetState.sourceAutomatic) {
        for (uint32_t n = backupSetState.lastSourceNumber + 1; n < kMaximumAutomaticFiles; ++n) {
            // Each number starts from a fresh copy of the last name, since automaticFileName
            // rewrites the text through &name; the copy is freed whether it was named or not.
            char* name = duplicateString(last);
            bool named = automaticFileName(n, false, &name);
            if (named)
                names.add(name);
            free(name);
            if (!named)
                break;
        }
    }
}

const char* sourceSetConflict(const char* path)
{
    StringArray names;
    listSourceSetNames(names);
    // The first listed name on the same path refuses the destination; nullptr means no clash.
    for (size_t i = 0; i < names.getSize(); ++i)
        if (IO_Wrapper::isSamePath(path, names[i]))
            return messageText(msgSetSameAsSource);
    return nullptr;
}

const char* sourceSetOnElement(const StringArray& elementNames)
{
    StringArray names;
    listSourceSetNames(names);
    // Null entries among elementNames are skipped. A direct path match is checked before the
    // file's device is looked up.
    for (size_t i = 0; i < names.getSize(); ++i) {
        for (size_t j = 0; j < elementNames.getSize(); ++j)
            if (elementNames[j] != nullptr && IO_Wrapper::isSamePath(names[i], elementNames[j]))
                return messageText(msgSetSameAsSource);
        // Only files that are there can lie on a device; the rest would be
        // asked for, and checked, when their turn comes.
        if (!IO_Wrapper::checkAccess(names[i], kAccessExists))
            continue;
        char* device = IO_Wrapper::deviceOfPath(names[i]);
        // findName returns a position below the size only when the device is among the element
        // names.
        bool onElement = device != nullptr &&
                         findName(device, elementNames.getItems(), elementNames.getSize(), false) <
                             elementNames.getSize();
        free(device);
        if (onElement)
            return messageText(msgSetOnRestoredElement);
    }
    return nullptr;
}

const char* rawFileOf(const Support_Bloc* support)
{
    // A partition identity with a disk is replaced by its disk's identity, so a partition of a
    // raw-file disk yields that disk's file.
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

const char* destinationFileConflict(const char* path, Flux* source)
{
    const char* refusal = sourceSetConflict(path);
    // Only a sector stream has a block support that may rest on a raw file; a refusal already
    // found, no source, or another stream kind returns at once.
    if (refusal != nullptr || source == nullptr || source->getStreamKind() != Flux::kKindSectors)
        return refusal;
    const char* raw = rawFileOf(static_cast<Flux_Bloc*>(source)->getSupport());
    if (raw != nullptr && IO_Wrapper::isSamePath(path, raw))
        return messageText(msgSetSameAsSource);
    return nullptr;
}
