// ModuleRegistration.cpp -- the start-up registrations, in the order the
// modules depend on each other. A module of this build that is not there
// yet leaves its place empty here; its registration call joins this file
// when it lands.
#include "program/start/ModuleRegistration.h"

#include "explore/ScriptHooks.h"
#include "filesystems/ext2/Ext2Registration.h"
#include "filesystems/ext2/Ext2StreamRegistration.h"
#include "filesystems/fat/FatRegistration.h"
#include "filesystems/fat/FatStreamRegistration.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsStreamRegistration.h"
#include "host/StandardDriver.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/HostDisks.h"
#include "imaging/supports/HostFloppies.h"
#include "imaging/supports/RawFiles.h"
#include "imaging/supports/SimulFileList.h"
#include "program/actions/DataActions.h"
#include "program/backupset/FileDialogCallbacks.h"
#include "program/base/ActionNumbers.h"
#include "program/boot/BootRepairActions.h"
#include "program/elements/ElementChoice.h"
#include "program/marker/MarkerFiles.h"
#include "program/registry/RegistryActions.h"
#include "program/run/ActionDispatch.h"

void registerSupportKinds()
{
    registerDiskKind();
    registerFloppyKind();
    registerDeviceListKind();
    registerRawFileKind();
    registerSimulatedFileList();
}

void registerFilesystemDrivers()
{
    registerStandardDriver();
    registerFat12Driver();
    registerFat16Driver();
    registerFat32Driver();
    registerNtfsDriver();
    registerExt2Driver();
}

void registerStreamCreators()
{
    registerFluxBlocComplet();
    registerFluxPremiersSecteurs();
    registerFluxTablePartitions();
    registerFat12Stream();
    registerFat16Stream();
    registerFat32Stream();
    registerExt2Stream();
    registerNtfsStream();
}

// Action 18; the run ends as a success once it returns.
static bool markerFilesAction(int)
{
    createMarkerFiles("nb_files=", "empty_files=", "max_size=");
    return true;
}

void registerActions()
{
    registerDataActions();
    registerRegistryActions();
    registerBootRepairActions();
    registerActionFunction(kActionMarkerFiles, markerFilesAction);
    scriptHooks.choosePartitionToMount = choosePartitionToMount;
    scriptHooks.createDirectory = askCreateDirectory;
    scriptHooks.mountPartition = mountPartitionCallback;
}
