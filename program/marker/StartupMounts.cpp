// StartupMounts.cpp -- the "mount=" mounts of the options.
#include "program/marker/StartupMounts.h"

#include <cstdlib>

#include "foundation/FormatAllocated.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "host/DiskLists.h"
#include "host/PowerControl.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/Disque.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/HostDisks.h"
#include "imaging/supports/Partition.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"

namespace {

// The support a description names, acquired for the caller, or null with
// the owned reason in *error.
Support_Bloc* openDescribedSupport(const OptionsIowrap::T_DescriptionMount& description,
                                   const char* mountPath, char** error)
{
    // Kind 1 names a block device by path; any other kind names a partition by disk index and
    // partition numbers.
    if (description.kind == 1) {
        Support_Bloc* device = probeBlockDevice(description.devicePath);
        if (device == nullptr)
            *error = formatAllocated(messageText(msgMountNoDevice), mountPath);
        return device;
    }
    // The index is checked against diskCount before the disk is opened; an index out of range
    // reports no disk.
    Disque* disk = description.diskNumber < diskCount() ? openDiskByIndex(description.diskNumber)
                                                        : nullptr;
    if (disk == nullptr) {
        *error = formatAllocated(messageText(msgMountNoDisk), mountPath);
        return nullptr;
    }
    // A main number of 0 or below names no partition and reports the no-partition message.
    Partition* partition = description.mainNumber > 0
                               ? disk->findPartition((uint32_t)description.mainNumber,
                                                     description.extendedNumber, nullptr)
                               : nullptr;
    // The disk's use is dropped once the partition has been looked up; the caller releases the
    // returned partition.
    disk->release(0);
    if (partition == nullptr)
        *error = formatAllocated(messageText(msgMountNoPartition), mountPath);
    return partition;
}

// Null when the description is mounted as its number, else the owned text
// of why not.
char* mountDescription(const OptionsIowrap::T_DescriptionMount& description)
{
    // The mount path serves only the messages and is freed before returning.
    char* mountPath = IO_Wrapper::makeMountPath((uint32_t)description.mountNumber);
    char* error = nullptr;
    Support_Bloc* support = openDescribedSupport(description, mountPath, &error);
    if (support != nullptr) {
        IO_Driver* driver = DriverManager::findDriverForSupport(support, false, nullptr);
        if (driver == nullptr) {
            error = formatAllocated(messageText(msgMountNotRecognized), mountPath);
        } else {
            // mountAs yields null on success, which becomes this function's own success value.
            error = IO_Wrapper::mountAs(driver, (uint32_t)description.mountNumber);
            // The mount table holds its own use once mounted.
            driver->release();
        }
        support->release(0);
    }
    free(mountPath);
    return error;
}

}  // namespace

void mountFromOptions()
{
    // Set only after the checks pass, so a call made while mounts are not offered leaves them for
    // a later call.
    static bool done = false;
    UserInterface* ui = currentUserInterface;
    OptionsFull* options = optionsAs<OptionsFull>();
    if (done || options == nullptr || ui == nullptr || !ui->getMountOffer())
        return;
    done = true;
    // Disks are synced before any entry is opened.
    syncDisks();

    // Removed only after the walk: a removal reorders the list.
    const DeleteArray<OptionsFull::T_MountEntry>& mounts = options->getMountList();
    // Failed indices are collected and removed afterwards in reverse; example: failures at 1 and 3
    // remove entry 3 first, so entry 1 keeps its index.
    BasicArray<size_t, const size_t> failed;
    for (size_t i = 0; i < mounts.getSize(); ++i) {
        char* error = mountDescription(*mounts[i]);
        if (error == nullptr)
            continue;
        showError(error);
        free(error);
        failed.add(i);
    }
    for (size_t i = failed.getSize(); i-- > 0;)
        options->removeMount(*mounts[failed[i]]);
}
